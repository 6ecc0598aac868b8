#pragma once
#include "core/replay/ReplayClocks.h"
#include "core/replay/ReplayStream.h"
#include "engine/FrameWatcher.h"
#include "input/ControlsFeed.h"

#include <cstdint>
#include <memory>
#include <string>

// Records every game the player plays (not the demo): from the moment the game's screen is made
// until it hands on to the game-over screen, what the game reads from its clock and its controls.
// At game over the recording is written to the replay folder and the folder is pruned; a
// folder that cannot be written is said once on stderr and the game plays on.
class GameRecorder final : public FrameWatcher, public ControlsFeed
{
  public:
    // Records the readings of `underneath`; install `clock` as the game's clock.
    explicit GameRecorder(Clock& underneath);

    RecordingClock clock;
    std::string folder;    // where replays go, relative to the working directory
    std::string scoreFile; // whose entries keep their replays
    std::string lastSaved; // the path of the last replay written, empty before the first

    void changing(int from, int to, std::vector<StateParam>& carried) override;
    void entered(BaseState& state) override;
    void frameStarting() override;
    void frameDone() override;
    std::uint32_t afterUpdate(std::uint32_t held, bool focusLost) override;

  private:
    void save(std::uint32_t score);
    void warnOnce(const std::string& why);

    std::unique_ptr<StreamWriter> writer; // while a game is recorded
    int character = 0;
    bool warned = false;
};
