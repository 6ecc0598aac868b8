#pragma once
// Frame benchmarks: the real game on SDL's dummy drivers and a manual clock, in a working
// directory linked to the shipped data, and the one function through which every measured
// frame runs.
//
// bench/callgrind.sh's measure_frame counts only what runs inside helixirBenchFrame on the
// main thread, less SDL_Flip: the game's own update, handleInput and draw. A frame benchmark
// therefore does its set-up and any between-frame restoring outside that function, and calls
// it exactly once per iteration.
#include "app/GameBuilder.h"
#include "core/base/Clock.h"

#include <SDL.h>
#include <string>

extern "C" void helixirBenchFrame(BaseState* state, SDL_Surface* screen);

namespace helixirbench
{

// The whole game as the player gets it, one frame at a time, on a clock that moves only
// when told to (33 ms a frame, so the animations play at their real pace).
class Game
{
  public:
    Game();
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Runs the engine's frame function until n frames have run (state changes take a call
    // of their own); false when the game ended.
    bool runFrames(int n);
    // Presses a key for one frame and releases it in the next.
    void tap(SDLKey key);
    // One measured frame of the current state: the clock moves on, then helixirBenchFrame.
    void frame();
    // The same frame, not counted: for warming up (pictures are converted to the screen's
    // format at their first draw, each animation frame on its own).
    void unmeasuredFrame();
    static constexpr int kWarmUpFrames = 60; // two seconds: every animation frame drawn once

    // With HELIXIR_FRAME_DUMP=<folder> set, saves the screen as <folder>/<name>.bmp: the
    // pictures of two builds can then be compared byte for byte.
    void saveScreen(const std::string& name) const;

    BaseState* state() const { return game->state.get(); }
    SDL_Surface* screen() const { return game->screen; }

    static constexpr Uint32 kFrameMs = 34; // a little over 1000 / 30: every frame is due
    std::string directory;
    ManualClock clock{1000, 1700000000};
    ClockScope useClock{clock};
    SnakeGame* game = nullptr;
};

} // namespace helixirbench
