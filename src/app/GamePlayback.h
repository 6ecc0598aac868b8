#pragma once
#include "core/replay/ReplayClocks.h"
#include "core/replay/ReplayFile.h"
#include "core/replay/ReplayStream.h"
#include "engine/FrameWatcher.h"
#include "input/ControlsFeed.h"

#include <cstdint>

// Plays a recorded game back through the same seams it was recorded from: the game's first
// screen is the game itself with the recorded character, its clock readings and controls come
// from the recording, and when it hands on to the game-over screen the playback is over (that
// screen gets no score, so nobody is asked for a name and the table stays as it is). A recording
// that runs out before its game does, or that the game no longer follows, ends the playback on
// the title.
//
// Only the recorded input reaches the game, with one exception that the rules never see: the
// volume buttons are the viewer's own.
class GamePlayback final : public FrameWatcher, public ControlsFeed
{
  public:
    // `pacing` paces the frames and serves the clock once the playback is over.
    GamePlayback(const ReplayFile& file, Clock& pacing);

    const ReplayFile& file;
    StreamReader reader;
    ReplayingClock clock;
    bool started = false;
    bool finished = false;
    bool reachedGameOver = false;
    // The score the game has reached: followed frame by frame, the final score once the game
    // has handed it to the game-over screen.
    std::uint32_t reachedScore = 0;
    std::uint32_t framesPlayed = 0;
    // The playback asked for the title because the recording had nothing more to give.
    bool cutShort = false;
    // The viewer pressed Start, or the window went to the background, during the playback (not
    // part of the game); cleared by the owner.
    bool pauseRequested = false;

    bool playing() const { return started && !finished; }
    // The recording has nothing more to give the game: played to its end, or the game went
    // another way than the recording did.
    bool exhausted() const { return reader.diverged() || framesPlayed >= file.frames; }

    void changing(int from, int to, std::vector<StateParam>& carried) override;
    void entered(BaseState& state) override;
    void frameStarting() override;
    void frameDone() override;
    void afterFrame(Engine& engine) override;
    std::uint32_t afterUpdate(std::uint32_t held, bool focusLost) override;

  private:
    bool startHeld = true; // a Start already held when the playback begins does not pause it
};
