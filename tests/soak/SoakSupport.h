#pragma once
// Shared pieces of the headless programs that drive the real game: key presses into SDL's
// queue, a working directory linked to the shipped data, and a manual clock that moves on.
#include "app/SnakeGame.h"
#include "core/base/Clock.h"
#include "support/GameDriver.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace soak
{

using testsupport::pushKey;

// The real game on SDL's dummy drivers and a manual clock whose seconds follow the frames.
class Driver : public testsupport::GameDriver
{
  public:
    Driver()
    {
        game->init();
        std::printf("\n");
    }

  protected:
    void afterStep() override { clock.setSeconds(kStartSecond + static_cast<long>(game->framesRun / 30)); }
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
