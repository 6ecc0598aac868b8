/*
 * Tests for a single Particle: its starting state, one update that moves by the current velocity
 * and then adds gravity, a life count that drops only when the manual clock has moved, jitter that
 * stays within its amplitude, and brightness steps held within 0..254.
 */
#include "graphics/Particle.h"

#include "core/base/Clock.h"

#include <gtest/gtest.h>
#include <set>

namespace
{

// Particles count their life in milliseconds passed: the clock moves a frame between updates.
class ParticleTest : public ::testing::Test
{
  protected:
    ManualClock clock{1000, 1700000000};
    ClockScope useClock{clock};

    void updateFrame(Particle& p)
    {
        clock.advance(34);
        p.update();
    }
};

TEST_F(ParticleTest, StartsWhiteAtRestWithNoLife)
{
    const Particle p(7, 9);
    EXPECT_EQ(Point(7, 9), p.position);
    EXPECT_EQ(Point(0, 0), p.velocity);
    EXPECT_EQ(255, p.colour.r);
    EXPECT_EQ(255, p.colour.g);
    EXPECT_EQ(255, p.colour.b);
    EXPECT_EQ(0, p.lifeTimer.count);
    EXPECT_EQ(MILLISECOND, p.lifeTimer.unit);
    EXPECT_EQ(-1, p.random.min);
    EXPECT_EQ(1, p.random.max);
    EXPECT_FALSE(p.jitterOn);
}

TEST_F(ParticleTest, MovesThenFallsAndCountsItsLifeDownToRest)
{
    Particle p(100, 100);
    p.velocity = Point(3, -2);
    p.setGravity(1);
    p.setLife(3);
    // The first update gives 103,98 with velocity (3,-1). The next two give 106,97 and then
    // 109,97, by which time the life has counted 3 down to 0.
    updateFrame(p); // moves by the velocity it had, then gravity acts
    EXPECT_EQ(Point(103, 98), p.position);
    EXPECT_EQ(Point(3, -1), p.velocity);
    EXPECT_EQ(2, p.lifeTimer.count);
    updateFrame(p);
    updateFrame(p);
    EXPECT_EQ(Point(109, 97), p.position);
    EXPECT_EQ(0, p.lifeTimer.count);
    updateFrame(p); // life over: frozen
    EXPECT_EQ(Point(109, 97), p.position);
    EXPECT_EQ(0, p.lifeTimer.count);
}

TEST_F(ParticleTest, LifeCountsOnlyWhenAMillisecondHasPassed)
{
    Particle p;
    p.setLife(5);
    clock.advance(10);
    p.update();
    // The clock did not move between these updates, so only the first one counts.
    p.update(); // same millisecond
    EXPECT_EQ(4, p.lifeTimer.count);
}

TEST_F(ParticleTest, JitterTremblesWithinItsAmplitudeOnBothAxes)
{
    Particle p(50, 50);
    p.setJitter(2);
    EXPECT_TRUE(p.jitterOn);
    std::set<int> dxs;
    std::set<int> dys;
    // Life and position are reset on every try, and 400 tries make all five offsets very likely to
    // appear on both axes.
    for (int i = 0; i < 400; ++i) {
        p.setLife(10);
        p.setPosition(50, 50);
        updateFrame(p);
        dxs.insert(p.position.x - 50);
        dys.insert(p.position.y - 50);
    }
    EXPECT_EQ((std::set<int>{-2, -1, 0, 1, 2}), dxs);
    EXPECT_EQ((std::set<int>{-2, -1, 0, 1, 2}), dys);
}

struct BrightnessCase {
    int channel;
    int step;
    int expected;
};

TEST(ParticleBrightnessTest, ChannelsMoveByTheStepWithinTheirLimits)
{
    const BrightnessCase cases[] = {
        {255, -2, 253}, {128, -2, 126}, {1, -2, 0},    {0, -2, 0},    {0, -300, 0},
        {252, 2, 254},  {253, 2, 253},  {254, 2, 254}, {255, 0, 255}, {100, 0, 100},
        {0, 5, 5},      {249, 5, 254},  {250, 5, 250}, {-3, 2, -3}, // a negative channel counts as bright
    };
    for (const BrightnessCase& c : cases) {
        Particle p;
        p.setColour(c.channel, c.channel, c.channel);
        p.changeBrightness(c.step);
        EXPECT_EQ(c.expected, p.colour.r) << c.channel << " by " << c.step;
        EXPECT_EQ(c.expected, p.colour.g) << c.channel << " by " << c.step;
        EXPECT_EQ(c.expected, p.colour.b) << c.channel << " by " << c.step;
    }
}

TEST(ParticleBrightnessTest, EachChannelOnItsOwn)
{
    Particle p;
    p.setColour(Colour(255, 128, 0, 17));
    // setColour sets alpha to 255 whatever alpha the colour carries.
    EXPECT_EQ(255, p.colour.a);
    p.changeBrightness(-2);
    EXPECT_EQ(253, p.colour.r);
    EXPECT_EQ(126, p.colour.g);
    EXPECT_EQ(0, p.colour.b);
}

} // namespace
