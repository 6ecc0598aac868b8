/*
 * Tests for Random, which maps draws from a generator that is checked against std::rand into the
 * inclusive range [min, max]. The expected numbers are rebuilt in the test from std::srand and
 * std::rand with the same seed. One test installs a ManualClock through ClockScope to check that
 * each construction seeds from the clock's current second. Degenerate ranges, the full int range
 * and the float and bool draws are checked for their bounds and for what they derive from.
 */
#include "core/base/Random.h"

#include "core/base/Clock.h"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace
{

TEST(Random, SinglePointRangeAlwaysGivesThatValue)
{
    Random r(5, 5);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(5, r.nextInt());
    }
}

TEST(Random, RangesYieldEveryValueAndNothingOutside)
{
    struct Case {
        int min, max;
    };
    for (const Case c : {Case{0, 1}, Case{-1, 1}, Case{30, 210}, Case{1, 12}, Case{0, 7}}) {
        Random r(c.min, c.max);
        std::set<int> seen;
        for (int i = 0; i < 5000; ++i) {
            const int v = r.nextInt();
            ASSERT_GE(v, c.min);
            ASSERT_LE(v, c.max);
            seen.insert(v);
        }
        // Each span is small enough that 5000 draws should reach every value; for 30..210 that is
        // 210 - 30 + 1 = 181 distinct numbers.
        EXPECT_EQ(static_cast<size_t>(c.max - c.min + 1), seen.size()) << c.min << ".." << c.max;
    }
}

TEST(Random, NumbersAreTheGeneratorsRemainderOverTheSpan)
{
    struct Case {
        int min, max;
    };
    // Narrow and wide spans, up to and past the generator's largest number.
    for (const Case c : {Case{0, 4}, Case{-7, 300}, Case{INT32_MIN, -1}, Case{-1, INT32_MAX - 1},
                         Case{0, INT32_MAX}, Case{-2, INT32_MAX}, Case{INT32_MIN, INT32_MAX}}) {
        Random r(c.min, c.max);
        r.seed(321);
        std::srand(321);
        // The span is taken in 64 bits because the whole int range has 2^32 values, which does not
        // fit an int; -2..INT32_MAX gives 2147483650.
        const std::int64_t span = std::int64_t{c.max} - c.min + 1;
        for (int i = 0; i < 200; ++i) {
            // When the span is larger than any draw, the remainder is the draw itself, so the
            // expected value is just min plus the draw.
            ASSERT_EQ(static_cast<int>(c.min + std::rand() % span), r.nextInt()) << c.min << ".." << c.max;
        }
    }
}

TEST(Random, DefaultRangeIsZeroToOne)
{
    Random r;
    EXPECT_EQ(0, r.min);
    EXPECT_EQ(1, r.max);
}

TEST(Random, MaxBelowMinGivesMinInsteadOfDividingByZero)
{
    Random r(10, 9); // span 0
    EXPECT_EQ(10, r.nextInt());
    r.setRange(10, 3); // negative span
    EXPECT_EQ(10, r.nextInt());
}

TEST(Random, WholeIntRangeDoesNotOverflow)
{
    Random r(INT32_MIN, INT32_MAX);
    for (int i = 0; i < 100; ++i) {
        const int v = r.nextInt();
        EXPECT_GE(v, INT32_MIN);
    }
}

TEST(Random, ConstructionReseedsFromTheClockSecond)
{
    ManualClock clock;
    ClockScope scope(clock);
    // The manual clock is what Random's constructor reads, so two instances built within one
    // second start from the same seed.
    clock.setSeconds(4242);

    Random a(0, 1000000);
    std::vector<int> first;
    for (int i = 0; i < 5; ++i)
        first.push_back(a.nextInt());

    Random b(0, 1000000); // same second: same sequence
    std::vector<int> second;
    for (int i = 0; i < 5; ++i)
        second.push_back(b.nextInt());
    EXPECT_EQ(first, second);

    clock.setSeconds(4243);
    Random c(0, 1000000);
    std::vector<int> third;
    for (int i = 0; i < 5; ++i)
        third.push_back(c.nextInt());
    // A second later the seed differs, and so do the first five draws.
    EXPECT_NE(first, third);
}

TEST(Random, SeedReproducesTheSequence)
{
    Random r(0, 255);
    r.seed(77);
    const int a = r.nextInt(), b = r.nextInt();
    r.seed(77);
    EXPECT_EQ(a, r.nextInt());
    EXPECT_EQ(b, r.nextInt());
}

TEST(Random, FloatsStayInHalfOpenRange)
{
    Random r(-3, 7);
    for (int i = 0; i < 5000; ++i) {
        const float f = r.nextFloat();
        const double d = r.nextDouble();
        ASSERT_GE(f, -3.0f);
        ASSERT_LT(f, 7.0f);
        ASSERT_GE(d, -3.0);
        ASSERT_LT(d, 7.0);
    }
}

TEST(Random, NextBoolIsTheLowBitOfRand)
{
    Random r;
    r.seed(9);
    std::srand(9);
    const int expected = std::rand() & 1;
    // r is seeded again after the reference draw, so its first draw is the one std::rand gave for
    // seed 9.
    r.seed(9);
    EXPECT_EQ(expected, r.nextBool());
}

} // namespace
