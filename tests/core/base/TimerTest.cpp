/*
 * Tests for Timer, which lowers count once for each tick call made after more than one interval of
 * its unit has passed since lastTick, and then moves lastTick to now. The fixture installs a
 * ManualClock at 1000 ms for every test, and the tests move time by hand. applyUnit turns the unit
 * into a millisecond interval. An interval of zero, whether from FREE or from a timer whose unit
 * was never applied, counts each new millisecond.
 */
#include "core/base/Timer.h"

#include "core/base/Clock.h"

#include <gtest/gtest.h>

namespace
{

class TimerTest : public ::testing::Test
{
  protected:
    // The clock starts at 1000 rather than 0, so a default lastTick of 1000 shows that it was read
    // from the clock.
    ManualClock clock{1000};
    ClockScope scope{clock};
};

TEST_F(TimerTest, DefaultsBeforeApplyUnit)
{
    Timer t;
    EXPECT_EQ(FPS60, t.unit);
    EXPECT_EQ(0, t.count);
    EXPECT_EQ(0, t.reload);
    EXPECT_EQ(1000u, t.lastTick);
    EXPECT_EQ(0.0f, t.interval);
}

TEST_F(TimerTest, IntervalTable)
{
    struct Case {
        int unit;
        float interval;
    };
    for (const Case c :
         {Case{FPS15, 1000.0f / 15.0f}, Case{FPS30, 33.333332f}, Case{FPS50, 20.0f}, Case{FPS60, 16.666666f},
          Case{FREE, 0.0f}, Case{FREE2, 0.0f}, Case{MILLISECOND, 1.0f}, Case{CENTISECOND, 10.0f},
          Case{DECISECOND, 100.0f}, Case{SECOND, 1000.0f}, Case{MINUTE, 60000.0f}, Case{HOUR, 3600000.0f},
          Case{12, 0.0f}, Case{-1, 0.0f}}) {
        Timer t;
        t.unit = c.unit;
        t.applyUnit();
        EXPECT_FLOAT_EQ(c.interval, t.interval) << "unit " << c.unit;
    }
    EXPECT_FLOAT_EQ(66.666664f, Timer::intervalFor(FPS15));
}

TEST_F(TimerTest, ExactlyOneIntervalDoesNotCountOneMoreMillisecondDoes)
{
    for (int unit : {MILLISECOND, CENTISECOND, DECISECOND, SECOND}) {
        Timer t;
        t.unit = unit;
        t.applyUnit();
        t.lastTick = clock.now;
        // For SECOND, whole is 1000; after exactly 1000 ms nothing counts, because the elapsed
        // time must be strictly greater than the interval.
        const auto whole = static_cast<std::uint32_t>(t.interval);
        clock.advance(whole);
        t.tick();
        EXPECT_EQ(0, t.count) << unit;
        clock.advance(1);
        t.tick();
        EXPECT_EQ(-1, t.count) << unit;
        EXPECT_EQ(clock.now, t.lastTick);
    }
}

TEST_F(TimerTest, FreeCountsEveryNewMillisecondOnce)
{
    Timer t;
    t.unit = FREE;
    t.applyUnit();
    t.lastTick = clock.now;
    t.tick(); // same millisecond
    EXPECT_EQ(0, t.count);
    clock.advance(1);
    t.tick();
    t.tick(); // same millisecond again
    EXPECT_EQ(-1, t.count);
}

TEST_F(TimerTest, WithoutApplyUnitCountsLikeFree)
{
    Timer t; // interval 0.0
    clock.advance(1);
    t.tick();
    EXPECT_EQ(-1, t.count);
}

TEST_F(TimerTest, ElapsedTimeSurvivesTheClockWrap)
{
    clock.setTicks(0xFFFFFFF0u);
    Timer t;
    t.unit = CENTISECOND;
    t.applyUnit();
    // Elapsed time is taken with unsigned wrap: from 0xFFFFFFF0, 16 ms reach 0 and 5 more reach 5,
    // so 21 ms have passed, more than the 10 ms interval.
    clock.setTicks(5); // 21 ms later across the wrap
    t.tick();
    EXPECT_EQ(-1, t.count);
    EXPECT_EQ(5u, t.lastTick);
}

TEST_F(TimerTest, LateCallsAreNotMadeUp)
{
    Timer t;
    t.unit = FPS30;
    t.applyUnit();
    // 200 ms is six 33.3 ms intervals, yet count drops by only one. The second tick then finds no
    // time passed since lastTick.
    clock.advance(200); // six intervals late
    t.tick();
    t.tick();
    EXPECT_EQ(-1, t.count);
}

} // namespace
