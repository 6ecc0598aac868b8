#pragma once
#include <cstdint>

// Every reading of the millisecond clock, every delay and every wall-clock second goes through
// the installed Clock. The game runs on SDL's clock; tests install a ManualClock so that frame
// pacing, animations and reseeding run instantly and the same way every time.
class Clock
{
  public:
    virtual ~Clock() = default;
    virtual std::uint32_t ticks() = 0;        // milliseconds since start, wraps at 2^32
    virtual void delay(std::uint32_t ms) = 0; // sleep
    virtual long seconds() = 0;               // wall-clock time in whole seconds

    // The clock in use. Until something is installed this is a SystemClock.
    static Clock& current();
    // Installs a clock (not owned); nullptr goes back to the system clock.
    static void install(Clock* clock);
};

// Monotonic milliseconds from std::chrono and time(nullptr); needs no SDL.
class SystemClock final : public Clock
{
  public:
    SystemClock();
    std::uint32_t ticks() override;
    void delay(std::uint32_t ms) override;
    long seconds() override;

  private:
    std::int64_t startMs;
};

// A clock that moves only when told to. delay() advances it, so a loop that waits for time
// to pass makes progress without sleeping.
class ManualClock final : public Clock
{
  public:
    explicit ManualClock(std::uint32_t startTicks = 0, long startSeconds = 1000000)
        : now(startTicks), wall(startSeconds)
    {
    }
    std::uint32_t ticks() override
    {
        ++reads;
        return now;
    }
    void delay(std::uint32_t ms) override
    {
        now += ms;
        delayed += ms;
    }
    long seconds() override { return wall; }

    void advance(std::uint32_t ms) { now += ms; }
    void setTicks(std::uint32_t t) { now = t; }
    void setSeconds(long s) { wall = s; }

    std::uint32_t now;
    long wall;
    std::uint64_t reads = 0;
    std::uint64_t delayed = 0;
};

// Installs a clock for the lifetime of a scope and restores the previous one afterwards.
class ClockScope
{
  public:
    explicit ClockScope(Clock& clock);
    ~ClockScope();
    ClockScope(const ClockScope&) = delete;
    ClockScope& operator=(const ClockScope&) = delete;

  private:
    Clock* previous;
};
