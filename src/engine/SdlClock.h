#pragma once
#include "core/base/Clock.h"

// The game's clock: SDL's millisecond counter and delay, and the wall clock in seconds.
// The wall-clock second seeds every random draw of the game; fixing it (the environment
// variable HELIXIR_FIXED_SECONDS, for scripted runs and tests of the real binary) makes a game
// without input play out the same way every time.
class SdlClock final : public Clock
{
  public:
    SdlClock();

    std::uint32_t ticks() override;
    void delay(std::uint32_t ms) override;
    long seconds() override;

  private:
    long fixedSeconds; // below 0: the real wall clock
};
