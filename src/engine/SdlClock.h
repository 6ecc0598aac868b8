#pragma once
#include "util/Clock.h"

// The game's clock: SDL's millisecond counter and delay, and the wall clock in seconds.
class SdlClock final : public Clock {
public:
    std::uint32_t ticks() override;
    void delay(std::uint32_t ms) override;
    long seconds() override;
};
