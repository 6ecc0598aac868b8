/*
 * Keeps one process-wide installed clock. Current returns it, or a SystemClock made on first use.
 * ClockScope swaps a clock in for its lifetime and restores the one that was installed before, so
 * nested scopes must end in reverse order.
 */
#include "core/base/Clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace
{
Clock* installed = nullptr;

std::int64_t steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

SystemClock& systemClock()
{
    static SystemClock clock;
    return clock;
}
} // namespace

Clock& Clock::current()
{
    return installed ? *installed : systemClock();
}

void Clock::install(Clock* clock)
{
    installed = clock;
}

SystemClock::SystemClock() : startMs(steadyMs()) {}

std::uint32_t SystemClock::ticks()
{
    // Counts from construction, so ticks start near 0 and the cast wraps after about 49.7 days.
    return static_cast<std::uint32_t>(steadyMs() - startMs);
}

void SystemClock::delay(std::uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

long SystemClock::seconds()
{
    return static_cast<long>(std::time(nullptr));
}

ClockScope::ClockScope(Clock& clock) : previous(installed)
{
    Clock::install(&clock);
}

ClockScope::~ClockScope()
{
    Clock::install(previous);
}
