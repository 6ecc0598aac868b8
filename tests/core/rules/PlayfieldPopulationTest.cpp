/*
 * Runs Playfield's population check and division pass on creatures built by hand on the
 * PlayfieldTest fixture, then checks what survives. Heads are placed so that their positions show
 * which original creature is left and where each segment went. The population tests refill the
 * field from scratch for each case and read the creature list, both limits, the event counts and
 * the banners. The division tests build a creature with known segment types and stats, run one
 * pass, then check the shortened parent, the appended offspring and the multiplier.
 */
#include "GameTestSupport.h"
#include "core/rules/Playfield.h"

#include <gtest/gtest.h>

using namespace gametest;

namespace
{

TEST_F(PlayfieldTest, PopulationEvents)
{
    // Each case gives a starting count and both limits, then the expected survivors, the limits
    // after the check and how many plague and mutation events were recorded.
    struct Case {
        std::size_t count;
        std::uint32_t plagueLimit, mutationLimit;
        std::size_t left;
        std::uint32_t plagueAfter, mutationAfter;
        int plagues, mutations;
    };
    // The table holds to one rule: a plague runs when count > plagueLimit and raises that limit by
    // 1 (7 creatures, limit 6: 4 left, limit 7). Otherwise a mutation runs when count >
    // mutationLimit and raises that limit by 2 (6 creatures, limit 4: 3 left, limit 6). Equal
    // counts, as in 4 creatures with limit 4, trigger nothing.
    const Case cases[] = {
        {6, 6, 4, 3, 6, 6, 0, 1}, {5, 6, 4, 2, 6, 6, 0, 1},   {7, 6, 4, 4, 7, 4, 1, 0},
        {4, 6, 4, 4, 6, 4, 0, 0}, {3, 6, 4, 3, 6, 4, 0, 0},   {8, 7, 6, 4, 8, 6, 1, 0},
        {7, 7, 6, 4, 7, 8, 0, 1}, {20, 6, 4, 17, 7, 4, 1, 0}, {9, 8, 12, 5, 9, 12, 1, 0},
        {3, 6, 2, 3, 6, 4, 0, 1}, // a mutation with four or fewer creatures removes none
    };
    for (const Case& c : cases) {
        field.creatures.clear();
        field.events.clear();
        field.plagueBanner = field.mutationBanner = false;
        field.plagueLimit = c.plagueLimit;
        field.mutationLimit = c.mutationLimit;
        // Creature k is three TYPE_UNSET segments with its head at x = k, so a head's x gives the
        // creature's original index.
        for (std::size_t k = 0; k < c.count; ++k) {
            add(row(Point(static_cast<int>(k), 0), TYPE_UNSET, 3));
        }
        field.populationCheck();

        const std::string name = std::to_string(c.count) + " creatures, limits " +
                                 std::to_string(c.plagueLimit) + "/" + std::to_string(c.mutationLimit);
        ASSERT_EQ(c.left, field.creatures.size()) << name;
        // Survivors still have heads 0..left-1 in order, so removals take creatures off the back
        // of the list.
        for (std::size_t k = 0; k < c.left; ++k) {
            EXPECT_EQ(static_cast<int>(k), field.creatures[k].segments[0].position.x)
                << name << ": from the end";
        }
        EXPECT_EQ(c.plagueAfter, field.plagueLimit) << name;
        EXPECT_EQ(c.mutationAfter, field.mutationLimit) << name;
        EXPECT_EQ(c.plagues, field.events.plagues) << name;
        EXPECT_EQ(c.mutations, field.events.mutations) << name;
        EXPECT_EQ(c.plagues > 0, field.plagueBanner) << name;
        EXPECT_EQ(c.mutations > 0, field.mutationBanner) << name;
        for (const Creature& creature : field.creatures) {
            for (const Segment& s : creature.segments) {
                if (c.mutations > 0) {
                    EXPECT_NE(TYPE_UNSET, s.type) << name << ": every remaining creature mutates";
                } else {
                    EXPECT_EQ(TYPE_UNSET, s.type) << name;
                }
            }
        }
    }
}

// Creature 0's head at (-7, -7) marks it; after every check the list still has at least two
// creatures, with that one first.
TEST_F(PlayfieldTest, PopulationChecksNeverRemoveThePlayer)
{
    // Grow the population one creature at a time from 2 to 60; creature 0 is marked by its head.
    add(row(Point(-7, -7), TYPE_SPEED, 1));
    for (int round = 0; round < 200; ++round) {
        add(row(Point(round, 0), TYPE_SPEED, 1));
        field.populationCheck();
        ASSERT_GE(field.creatures.size(), 2u);
        ASSERT_EQ(Point(-7, -7), field.creatures[0].segments[0].position);
    }
    // Over 200 rounds the plague limit must have been raised past 6.
    EXPECT_GT(field.plagueLimit, 6u);
}

// A creature of count segments in a row along x, types set per position.
Creature divider(int count, const std::vector<int>& types, Point velocity)
{
    std::vector<Part> parts;
    for (int k = 0; k < count; ++k) {
        // Types repeat through the list by position: {SPEED, X} puts SPEED at even positions
        // (head, tail) and X at odd ones.
        parts.push_back({Point(100 + k, 50), types[static_cast<std::size_t>(k) % types.size()]});
    }
    Creature c = creatureOf(parts);
    c.velocity = velocity;
    return c;
}

TEST_F(PlayfieldTest, DivisionKeepsEveryOtherSegment)
{
    struct Case {
        int secondType; // the type of the segment that becomes the new head
        std::size_t offspringLength;
    };
    // Each case rebuilds a player at index 0 and a 13-segment divider at index 1 with poison 5,
    // strength 1 and speed 2. Its odd segments carry secondType, and those become the kept
    // creature's segments and the offspring's type.
    for (const Case c : {Case{TYPE_STRENGTH, 3}, Case{TYPE_SPEED, 3}, Case{TYPE_POISON, 2}}) {
        field.creatures.clear();
        field.events.clear();
        field.score.multiplier = 1;
        add(row(Point(10, 10), TYPE_SPEED, 1));
        add(divider(13, {TYPE_SPEED, c.secondType}, Point(2, -1)));
        Creature& parent = field.creatures[1];
        parent.strength = 1;
        parent.poison = 5;
        parent.speed = 2;
        parent.steerMode = STEER_FLEE;
        field.divisionPass();

        ASSERT_EQ(3u, field.creatures.size());
        const Creature& kept = field.creatures[1];
        // Kept are the odd positions 1, 3, ..., 11 plus the tail 12, which is 7 segments; the
        // trail is rebuilt to match.
        EXPECT_EQ((std::vector<Point>{Point(101, 50), Point(103, 50), Point(105, 50), Point(107, 50),
                                      Point(109, 50), Point(111, 50), Point(112, 50)}),
                  positionsOf(kept));
        EXPECT_EQ(kept.segments.size(), kept.trail.size());
        // divideLength goes from 12 to 17 for the parent and the offspring starts at 20. In the
        // next test 20 becomes 25, so the parent gains 5.
        EXPECT_EQ(17u, kept.divideLength);
        EXPECT_EQ(TYPE_POISON, kept.segments[0].type) << "dominant type of the points before";
        EXPECT_EQ(1u, kept.poison);
        EXPECT_EQ(STEER_FORAGE, kept.steerMode);
        EXPECT_EQ(Point(2, -1), kept.velocity);

        const Creature& child = field.creatures[2];
        EXPECT_EQ(20u, child.divideLength);
        // With 7 kept, 7 / 5 = 1 segment is eaten. That gives 3 segments for Strength or Speed and
        // 2 for Poison: the head plus the copies.
        ASSERT_EQ(c.offspringLength, child.segments.size()) << c.secondType;
        EXPECT_EQ(c.offspringLength, child.trail.size());
        for (const Segment& s : child.segments) {
            EXPECT_EQ(c.secondType, s.type);
        }
        // The head is the tail (112, 50) minus 7 kept segments times velocity (2, -1), giving (98,
        // 57).
        EXPECT_EQ(Point(112 - 2 * 7, 50 + 7), child.segments[0].position)
            << "behind the tail, against the velocity";
        EXPECT_EQ(Point(101, 50), child.segments[1].position) << "a copy of the parent's new head";
        EXPECT_EQ(Point(-2, 1), child.velocity);
        EXPECT_EQ(1, field.events.divisions);
        EXPECT_EQ(2u, field.score.multiplier);
    }
}

TEST_F(PlayfieldTest, DivisionOfALongerCreatureFeedsTheOffspringMore)
{
    // Of 21 segments, positions 1..19 (10 segments) plus the tail 20 make 11 kept; divideLength 20
    // > ... 21 is more than 20, so it divides.
    add(divider(21, {TYPE_STRENGTH}, Point(1, 1)));
    field.creatures[0].divideLength = 20;
    field.divisionPass();
    ASSERT_EQ(2u, field.creatures.size());
    EXPECT_EQ(11u, field.creatures[0].segments.size());
    EXPECT_EQ(25u, field.creatures[0].divideLength);
    EXPECT_EQ(5u, field.creatures[1].segments.size()) << "11 / 5 = 2 Strength segments, two copies each";
}

TEST_F(PlayfieldTest, DivisionReplacesStandingVelocityComponents)
{
    struct Case {
        Point velocity, parentAfter, childAfter;
    };
    // A zero component of the parent's velocity becomes -1, other components stay, and the
    // offspring gets the negated result: (0, 1) becomes (-1, 1) for the parent and (1, -1) for the
    // offspring.
    const Case cases[] = {
        {Point(0, 1), Point(-1, 1), Point(1, -1)},
        {Point(0, 0), Point(-1, -1), Point(1, 1)},
        {Point(-6, 0), Point(-6, -1), Point(6, 1)},
    };
    for (const Case& c : cases) {
        field.creatures.clear();
        add(row(Point(10, 10), TYPE_SPEED, 1));
        add(divider(13, {TYPE_SPEED}, c.velocity));
        field.divisionPass();
        ASSERT_EQ(3u, field.creatures.size());
        EXPECT_EQ(c.parentAfter, field.creatures[1].velocity) << c.velocity;
        EXPECT_EQ(c.childAfter, field.creatures[2].velocity) << c.velocity;
    }
}

TEST_F(PlayfieldTest, TwoDivisionsRaiseTheMultiplierByTwo)
{
    field.score.multiplier = 3;
    // 13 > 12 divides, 12 does not, and 14 divides. Each division adds 1 to the multiplier (3 to
    // 5), and the two offspring are appended at indices 3 and 4.
    add(divider(13, {TYPE_STRENGTH}, Point(1, 0)));
    add(divider(12, {TYPE_STRENGTH}, Point(1, 0))); // not more than 12: stays whole
    add(divider(14, {TYPE_POISON}, Point(1, 0)));
    field.creatures[0].steerMode = STEER_HUNT;
    field.divisionPass();
    EXPECT_EQ(2, field.events.divisions);
    EXPECT_EQ(5u, field.score.multiplier);
    ASSERT_EQ(5u, field.creatures.size());
    EXPECT_EQ(STEER_MANUAL, field.creatures[0].steerMode) << "the player's creature steers by hand again";
    EXPECT_EQ(12u, field.creatures[1].segments.size());
    // 14 segments keep the odd positions 1..13; the tail 13 is already among them, so 7 are kept,
    // as with 13.
    EXPECT_EQ(7u, field.creatures[2].segments.size());
}

TEST_F(PlayfieldTest, OffspringLongEnoughDividesInTheSamePass)
{
    // The pass also visits the creatures appended during it. A creature of 101 segments keeps 51;
    // its offspring eats 51 / 5 = 10 Strength segments, two copies each: 21 segments, more than
    // its divideLength of 20, so it divides in the same pass.
    add(divider(101, {TYPE_STRENGTH}, Point(1, 0)));
    field.creatures[0].divideLength = 100;
    field.divisionPass();
    EXPECT_EQ(2, field.events.divisions);
    ASSERT_EQ(3u, field.creatures.size());
    EXPECT_EQ(51u, field.creatures[0].segments.size());
    // The offspring of 21 segments keeps positions 1..19 plus tail 20 (11 segments) and goes from
    // 20 to 25. Its own offspring eats 11 / 5 = 2 segments: 1 + 2 * 2 = 5.
    EXPECT_EQ(11u, field.creatures[1].segments.size());
    EXPECT_EQ(25u, field.creatures[1].divideLength);
    EXPECT_EQ(5u, field.creatures[2].segments.size());
}

TEST_F(PlayfieldTest, OffspringStartingOffTheScreenWrapsAtItsFirstMove)
{
    // The tail stands at (112, 50) after the split, 7 segments are kept, the velocity is (-6, 0):
    // the offspring starts 42 pixels behind the tail, beyond the right edge once shifted there.
    add(row(Point(10, 10), TYPE_SPEED, 1));
    add(divider(13, {TYPE_STRENGTH}, Point(-6, 0)));
    // The shift puts the divider at x 300..312, so the tail stands at (312, 50).
    for (Segment& s : field.creatures[1].segments) {
        s.position.x += 200;
    }
    field.divisionPass();
    ASSERT_EQ(3u, field.creatures.size());
    Creature& child = field.creatures[2];
    // The offset uses the velocity before its zero y becomes -1: 312 - 7 * (-6) = 354, with y
    // still 50.
    EXPECT_EQ(Point(312 + 42, 50), child.segments[0].position);
    EXPECT_EQ(Point(6, 1), child.velocity);
    child.move();
    // One move with velocity (6, 1) takes the head from (354, 50) to (6, 51), back on the left
    // side.
    EXPECT_EQ(Point(6, 51), child.segments[0].position);
    EXPECT_EQ(Point(312 + 42, 50), child.segments[1].position) << "the starting place travels down the chain";
}

} // namespace
