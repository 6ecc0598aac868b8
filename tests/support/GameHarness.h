#pragma once
// Runs the whole game in process: the real SnakeGame with SDL's dummy drivers, a manual clock,
// a temporary working directory linked to the shipped data, and input pushed into SDL's queue.
#include "core/base/Clock.h"
#include "support/GameDriver.h"
#include "support/SdlEnvironment.h"

#include <SDL.h>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace testsupport
{

// The game for a test: its start-up message is kept out of the test's output.
class GameHarness : public GameDriver
{
  public:
    GameHarness()
    {
        ::testing::internal::CaptureStdout(); // "MMU hack failed"
        game->init();
        ::testing::internal::GetCapturedStdout();
    }
};

} // namespace testsupport
