#pragma once
// Shared pieces of the benchmarks: a fixed iteration count for instruction counting, the dummy
// SDL screen the game draws into, and pictures written to a temporary folder.
#include "support/TempDir.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>

namespace helixirbench
{

// HELIXIR_BENCH_ITERATIONS=n runs every benchmark exactly n times (bench/callgrind.sh uses it);
// without it Google Benchmark picks the count itself.
inline void configure(benchmark::internal::Benchmark* b)
{
    if (const char* n = std::getenv("HELIXIR_BENCH_ITERATIONS")) {
        const long count = std::atol(n);
        if (count > 0) {
            b->Iterations(count);
        }
    }
    b->Unit(benchmark::kMicrosecond);
}

// SDL video on the dummy driver with the game's 320x240x16 screen, for one benchmark run.
class Screen
{
  public:
    Screen()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        SDL_Init(SDL_INIT_VIDEO);
        surface = SDL_SetVideoMode(320, 240, 16, 0);
    }
    ~Screen() { SDL_Quit(); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    SDL_Surface* surface = nullptr;
};

// Writes a w x h 24-bit BMP: a colourful pattern, with a magenta (transparent) border when
// `keyed` is set.
std::string writePicture(const std::string& path, int w, int h, bool keyed);

} // namespace helixirbench

#define HELIXIR_BENCHMARK(fn) BENCHMARK(fn)->Apply(helixirbench::configure)
