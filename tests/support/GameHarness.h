#pragma once
// Runs the whole game in process: the real SnakeGame with SDL's dummy drivers, a manual clock,
// a temporary working directory linked to the shipped data, and input pushed into SDL's queue.
#include "engine/SnakeGame.h"
#include "support/SdlEnvironment.h"
#include "util/Clock.h"

#include <SDL.h>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace testsupport {

class GameHarness {
public:
    GameHarness()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        game = std::make_unique<SnakeGame>("Helixir", 320, 240, FPS30);
        ::testing::internal::CaptureStdout(); // "MMU hack failed"
        game->init();
        ::testing::internal::GetCapturedStdout();
    }
    ~GameHarness() { game.reset(); }
    GameHarness(const GameHarness&) = delete;
    GameHarness& operator=(const GameHarness&) = delete;

    // Runs the engine until n more frames have run, or until it ends. Returns false once ended.
    bool runFrames(int n)
    {
        const std::uint64_t target = game->framesRun + static_cast<std::uint64_t>(n);
        while (game->framesRun < target) {
            if (!step()) return false;
        }
        return true;
    }

    // One call of the engine's frame function.
    bool step()
    {
        if (ended) return false;
        if (!game->runFrame()) ended = true;
        return !ended;
    }

    // Runs until the current state has been replaced (or the game ended); at most maxFrames.
    // (A new state may well be placed where the old one was, so the engine's count of changes
    // tells, not the state's address.)
    bool runUntilStateChanges(int maxFrames = 1000)
    {
        const std::uint64_t before = game->stateChanges;
        const std::uint64_t limit = game->framesRun + static_cast<std::uint64_t>(maxFrames);
        while (game->stateChanges == before && game->framesRun < limit) {
            if (!step()) return false;
        }
        return game->stateChanges != before;
    }

    // A press held for one frame and then released: what a player's tap looks like.
    void tap(SDLKey key)
    {
        pushKey(key, true);
        runFrames(1);
        pushKey(key, false);
        runFrames(1);
    }

    template <typename T> T* stateAs() { return dynamic_cast<T*>(game->state.get()); }
    SDL_Surface* screen() { return game->screen; }

    WorkingDirectory dir;
    ManualClock clock{1000, 1700000000};
    ClockScope useClock{clock};
    std::unique_ptr<SnakeGame> game;
    bool ended = false;
};

} // namespace testsupport
