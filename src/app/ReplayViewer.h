#pragma once
#include "app/GamePlayback.h"
#include "app/GameRecorder.h"
#include "core/replay/ReplayClocks.h"
#include "engine/FrameWatcher.h"

#include <cstdio>
#include <memory>
#include <string>

// Watching a recorded game in the window: the recording plays back at `speed` times its pace;
// Start, or the window going to the background, opens the viewer's own pause over it (the
// recorded game waits and never sees it), which runs at the game's own speed; a recording that ends before
// its game does is said on `messages` and ends on the title. Once the playback is over the run goes on as a
// normal one: at the game's own speed, and a game the viewer then plays is recorded like any other.
//
// Install `playback.clock` as the game's clock before the game starts; the viewer installs the
// recorder's when it takes over.
class ReplayViewer final : public FrameWatcher
{
  public:
    ReplayViewer(const ReplayFile& file, Clock& realClock, unsigned speed, std::string name,
                 std::FILE* messages = stderr);

    FasterClock pacing;
    GamePlayback playback;
    // Made when the playback is over.
    std::unique_ptr<GameRecorder> recorder;

    void changing(int from, int to, std::vector<StateParam>& carried) override;
    void entered(BaseState& state) override;
    void frameStarting() override;
    void frameDone() override;
    void afterFrame(Engine& engine) override;

  private:
    FrameWatcher& active();

    unsigned speed;
    std::string name;
    std::FILE* messages;
    bool saidCutShort = false;
    // The viewer's pause is open, or has just closed, at the game's own speed.
    bool pauseAtGameSpeed = false;
};
