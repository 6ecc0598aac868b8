#pragma once
// The real game (SnakeGame) on SDL's dummy drivers, in a working directory linked to the shipped
// data, on a manual clock, stepped frame by frame: what the in-process tests and the headless
// drivers (soaks, leak cycles) share. No test framework here.
#include "app/GameBuilder.h"
#include "core/base/Clock.h"
#include "support/SdlInput.h"

#include <SDL.h>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace testsupport
{

class GameDriver
{
  public:
    GameDriver(const GameDriver&) = delete;
    GameDriver& operator=(const GameDriver&) = delete;
    virtual ~GameDriver() { game.reset(); }

    // One call of the engine's frame function; false once the game has ended.
    bool step()
    {
        if (ended)
            return false;
        if (!game->runFrame()) {
            ended = true;
            return false;
        }
        afterStep();
        return true;
    }

    // Runs the engine until n more frames have run, or until it ends. Returns false once ended.
    bool runFrames(long n)
    {
        const std::uint64_t target = game->framesRun + static_cast<std::uint64_t>(n);
        while (game->framesRun < target) {
            if (!step())
                return false;
        }
        return true;
    }

    // Runs until the current state has been replaced (or the game ended); at most maxFrames.
    // (A new state may well be placed where the old one was, so the engine's count of changes
    // tells, not the state's address.)
    bool runUntilStateChanges(long maxFrames = 1000)
    {
        const std::uint64_t before = game->stateChanges;
        const std::uint64_t limit = game->framesRun + static_cast<std::uint64_t>(maxFrames);
        while (game->stateChanges == before && game->framesRun < limit) {
            if (!step())
                return false;
        }
        return game->stateChanges != before;
    }

    // Runs until the current state is a T (at most maxFrames more frames) and returns it. The
    // engine deletes a state before it creates the next, so a new state may sit at the address
    // of the old one: the state's type tells the screens apart.
    template <typename T> T* runUntil(long maxFrames)
    {
        const std::uint64_t limit = game->framesRun + static_cast<std::uint64_t>(maxFrames);
        while (!stateAs<T>() && game->framesRun <= limit && step()) {
        }
        return stateAs<T>();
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

    static constexpr long kStartSecond = 1700000000;
    WorkingDirectory dir;
    ManualClock clock{1000, kStartSecond};
    ClockScope useClock{clock};
    std::unique_ptr<SnakeGame> game;
    bool ended = false;

  protected:
    explicit GameDriver(RunMode mode = RunMode::Test)
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        game = buildGame(mode);
    }

    // Called after each successful step.
    virtual void afterStep() {}
};

} // namespace testsupport
