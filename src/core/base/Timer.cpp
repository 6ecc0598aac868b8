/*
 * Turns a timer unit into a length in milliseconds and, on each tick, counts down one interval
 * once more than that length has passed on the shared clock. The owner must call applyUnit() after
 * setting the unit.
 */
#include "core/base/Timer.h"

#include "core/base/Clock.h"

Timer::Timer() : unit(FPS60), count(0), reload(0), lastTick(Clock::current().ticks()), interval(0.0f) {}

float Timer::intervalFor(int u)
{
    switch (u) {
    case FPS15: return 1000.0f / 15.0f;
    case FPS30: return 1000.0f / 30.0f;
    case FPS50: return 20.0f;
    case FPS60: return 1000.0f / 60.0f;
    case FREE:
    case FREE2: return 0.0f;
    case MILLISECOND: return 1.0f;
    case CENTISECOND: return 10.0f;
    case DECISECOND: return 100.0f;
    case SECOND: return 1000.0f;
    case MINUTE: return 60000.0f;
    case HOUR: return 3600000.0f;
    default: return 0.0f;
    }
}

void Timer::applyUnit()
{
    interval = intervalFor(unit);
}

void Timer::tick()
{
    Clock& clock = Clock::current();
    // Unsigned difference: correct across the 32-bit wrap of the clock.
    const std::uint32_t elapsed = clock.ticks() - lastTick;
    // Strictly greater, so FREE's zero interval counts any tick after at least 1 ms. lastTick
    // restarts at now, so time over the interval is dropped: 20 ms against 16.7 loses 3.3 ms.
    if (static_cast<float>(elapsed) > interval) {
        lastTick = clock.ticks();
        --count;
    }
}
