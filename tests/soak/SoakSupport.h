#pragma once
// Shared pieces of the headless programs that drive the real game: key presses into SDL's
// queue, a working directory linked to the shipped data, and a manual clock that moves on.
#include "engine/SnakeGame.h"
#include "support/SdlInput.h"
#include "util/Clock.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace soak {

using testsupport::pushKey;
using testsupport::WorkingDirectory;

// The real game on SDL's dummy drivers and a manual clock whose seconds follow the frames.
class Driver {
public:
    Driver()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        game = new SnakeGame("Helixir", 320, 240, FPS30);
        game->init();
        std::printf("\n");
    }
    ~Driver() { delete game; }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    bool step()
    {
        if (!game->runFrame()) return false;
        clock.setSeconds(kStartSecond + static_cast<long>(game->framesRun / 30));
        return true;
    }

    bool runFrames(long n)
    {
        const std::uint64_t target = game->framesRun + static_cast<std::uint64_t>(n);
        while (game->framesRun < target) {
            if (!step()) return false;
        }
        return true;
    }

    // Runs until the current state is replaced; false if it is not within the given frames.
    bool runUntilStateChanges(long maxFrames)
    {
        const std::uint64_t before = game->stateChanges;
        const std::uint64_t limit = game->framesRun + static_cast<std::uint64_t>(maxFrames);
        while (game->stateChanges == before && game->framesRun < limit) {
            if (!step()) return false;
        }
        return game->stateChanges != before;
    }

    // A press seen by one frame, then the release.
    void tap(SDLKey key)
    {
        pushKey(key, true);
        runFrames(1);
        pushKey(key, false);
        runFrames(1);
    }

    static constexpr long kStartSecond = 1700000000;
    WorkingDirectory dir;
    ManualClock clock{0, kStartSecond};
    ClockScope useClock{clock};
    SnakeGame* game = nullptr;
};

// Resident memory of this process in kilobytes.
inline long residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        std::getline(status, key);
    }
    return -1;
}

} // namespace soak
