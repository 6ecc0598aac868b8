/*
 * Checks Playfield::worldPass, which sorts creatures into screen quadrants by head and then lets
 * them eat the pickup and bite one another only inside a quadrant. The tests cover the quadrant
 * split, pickup reach and its new place after an eat, bite reach, segment loss for the player and
 * for computer creatures, scoring, and deaths that end a normal game. A death leaves earlier
 * quadrant lists as they are, so later lookups go by old indices. The reseeded pickup place is
 * fixed because GameTest holds the clock still.
 */
#include "GameTestSupport.h"
#include "core/rules/Distance.h"
#include "core/rules/Playfield.h"

#include <gtest/gtest.h>

using namespace gametest;

namespace
{

// Where the pickup goes when it is placed right after a reseed (as after any eat that grows).
Point placementAfterReseed()
{
    Random r(30, 210);
    // x is drawn into its own variable first because the order in which C++ evaluates constructor
    // arguments is unspecified; the two draws must happen x then y.
    const int x = r.nextInt();
    return Point(x, r.nextInt());
}

TEST_F(PlayfieldTest, QuadrantsSplitUnevenlyOnTheCentreLines)
{
    struct Case {
        Point p;
        int quadrant;
    };
    // Left of x 160, y 119 is quadrant 0 and y 120 is quadrant 2; from x 160, y 120 is still
    // quadrant 1 and y 121 is quadrant 3. Points off the screen are mapped too.
    const Case cases[] = {
        {Point(150, 120), 2}, {Point(150, 119), 0}, {Point(159, 119), 0}, {Point(160, 119), 1},
        {Point(160, 120), 1}, {Point(159, 120), 2}, {Point(160, 121), 3}, {Point(319, 0), 1},
        {Point(0, 239), 2},   {Point(-1, -1), 0},   {Point(319, 239), 3}, {Point(330, 120), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.quadrant, field.quadrantOf(c.p)) << c.p;
        EXPECT_EQ(c.quadrant, field.quadrantOf(c.p.x, c.p.y)) << c.p;
    }
}

TEST_F(PlayfieldTest, WorldPassListsCreaturesByHeadQuadrant)
{
    add(row(Point(10, 10), TYPE_SPEED, 2, Point(0, -1)));
    add(row(Point(300, 10), TYPE_SPEED, 2, Point(0, -1)));
    add(row(Point(10, 200), TYPE_SPEED, 2, Point(0, -1)));
    add(row(Point(100, 100), TYPE_SPEED, 2, Point(0, -1)));
    add(row(Point(200, 200), TYPE_SPEED, 2, Point(0, -1)));
    field.quadrants[3] = {7, 7, 7}; // stale lists from an earlier pass are cleared
    // Heads (10, 10) and (100, 100) are quadrant 0, (300, 10) is 1, (10, 200) is 2 and (200, 200)
    // is 3; each list is in index order.
    field.worldPass();
    EXPECT_EQ((std::vector<int>{0, 3}), field.quadrants[0]);
    EXPECT_EQ((std::vector<int>{1}), field.quadrants[1]);
    EXPECT_EQ((std::vector<int>{2}), field.quadrants[2]);
    EXPECT_EQ((std::vector<int>{4}), field.quadrants[3]);
}

TEST_F(PlayfieldTest, PickupOnlyInTheSameQuadrantAndWithinReach)
{
    struct Case {
        Point pickup;
        Point head;
        bool eaten;
    };
    // Eating needs the head in the pickup's quadrant and a squared distance of at most
    // reachSquared. A Speed pickup adds one segment.
    const Case cases[] = {
        {Point(150, 120), Point(150, 119), false}, // one pixel away, but quadrant 0
        {Point(150, 120), Point(150, 121), true},  {Point(100, 100), Point(116, 100), true}, // 256 <= 256
        {Point(100, 100), Point(117, 100), false},                                           // 289
        {Point(100, 100), Point(112, 109), true}, // 225: within reach of the pickup, not of a bite
    };
    for (const Case& c : cases) {
        field.creatures.clear();
        field.events.clear();
        field.pickup->position = c.pickup;
        field.pickup->type = TYPE_SPEED;
        add(row(Point(10, 10), TYPE_POISON, 1));
        add(row(c.head, TYPE_POISON, 1));
        field.worldPass();
        EXPECT_EQ(c.eaten ? 1 : 0, field.events.pickupsEaten) << c.pickup << " " << c.head;
        EXPECT_EQ(c.eaten ? 2u : 1u, field.creatures[1].segments.size()) << c.pickup << " " << c.head;
        EXPECT_EQ(c.eaten, field.pickup->position != c.pickup) << "a new place after being eaten";
        EXPECT_FALSE(field.pickupTaken);
    }
}

TEST_F(PlayfieldTest, PlayerEatingAStrengthPickupWithMultiplierTwoGainsEight)
{
    // A Speed player eating a Strength pickup gains two segments and 8 points at multiplier 2, and
    // aims at where it ate.
    field.score.multiplier = 2;
    field.pickup->position = Point(100, 100);
    field.pickup->type = TYPE_STRENGTH;
    add(row(Point(104, 100), TYPE_SPEED, 1));
    field.worldPass();
    EXPECT_EQ(8u, field.score.points);
    EXPECT_EQ(3u, field.creatures[0].segments.size());
    EXPECT_EQ(Point(100, 100), field.creatures[0].target);
}

TEST_F(PlayfieldTest, ComputerCreatureEatingThePickupScoresNothing)
{
    field.pickup->position = Point(100, 100);
    add(row(Point(10, 10), TYPE_SPEED, 1));
    add(row(Point(104, 100), TYPE_SPEED, 1));
    field.worldPass();
    EXPECT_EQ(1, field.events.pickupsEaten);
    EXPECT_EQ(0u, field.score.points);
}

TEST_F(PlayfieldTest, SeveralCreaturesEatInOnePassEachAtTheNewPlace)
{
    const Point first(100, 100);
    const Point second = placementAfterReseed(); // where it goes after an eat that grows
    field.pickup->position = first;
    field.pickup->type = TYPE_STRENGTH;
    // Creature 0 eats at the first place and the pickup moves to the second, where creature 1
    // eats. Creature 2, 225 from creature 0's head, is beyond bite reach 224, and by its turn the
    // pickup has already left.
    add(row(first, TYPE_SPEED, 1));                 // eats at the first place and grows
    add(row(second, TYPE_SPEED, 1));                // eats at the second place
    add(row(first + Point(15, 0), TYPE_POISON, 1)); // in reach of the first place: too late
    ASSERT_GT(distanceSquared(first, second), 1000u) << "the clock second gives a far place";

    field.worldPass();
    EXPECT_EQ(2, field.events.pickupsEaten);
    EXPECT_GT(field.creatures[0].segments.size(), 1u);
    EXPECT_GT(field.creatures[1].segments.size(), 1u);
    EXPECT_EQ(second, field.creatures[1].target);
    EXPECT_EQ(first, field.creatures[0].target);
    EXPECT_EQ(1u, field.creatures[2].segments.size());
    EXPECT_EQ(0, field.events.bites);
}

TEST_F(PlayfieldTest, BiteReachIsTheContactDistanceLessThirtyTwo)
{
    struct Case {
        std::uint32_t reachSquared;
        Point offset;
        bool bites;
    };
    // 256 - 32 = 224: (15, 0) gives 225 and no bite, (12, 8) gives 208 and bites. With 400 the
    // reach is 368.
    const Case cases[] = {
        {256, Point(15, 0), false},                             // 225 > 224
        {256, Point(14, 0), true},                              // 196
        {256, Point(12, 8), true},                              // 208
        {256, Point(0, -15), false}, {400, Point(15, 0), true}, // 225 <= 368
        {20, Point(1, 0), false}, // a tiny contact distance does not wrap around
        {20, Point(0, 0), true},
    };
    for (const Case& c : cases) {
        field.creatures.clear();
        field.events.clear();
        field.reachSquared = c.reachSquared;
        // The attacker has a head at (60, 60) and a second segment at (60, 30); both creatures'
        // heads are in quadrant 0.
        add(row(Point(60, 60), TYPE_STRENGTH, 2, Point(0, -30)));
        // The victim's head is out of the way; its tail lies at the offset from the attacker's head.
        add(creatureOf({{Point(100, 100), TYPE_SPEED}, {Point(60, 60) + c.offset, TYPE_SPEED}}));
        field.worldPass();
        EXPECT_EQ(c.bites ? 1 : 0, field.events.bites) << c.reachSquared << " " << c.offset;
    }
}

TEST_F(PlayfieldTest, PlayerBittenLosesEverySecondSegmentOfARowInReach)
{
    field.score.multiplier = 3;
    field.score.points = 5;
    // The player's head far off, then a row of six segments one pixel apart.
    std::vector<Part> player = {{Point(100, 20), TYPE_POISON}};
    // Segments alternate Strength at even x and Speed at odd x, all within reach of the attacker's
    // head at (103, 105).
    for (int k = 0; k < 6; ++k) {
        player.push_back({Point(100 + k, 100), k % 2 ? TYPE_SPEED : TYPE_STRENGTH});
    }
    add(creatureOf(player));
    add(row(Point(103, 105), TYPE_STRENGTH, 3, Point(0, 1)));
    field.worldPass();

    // A player bite drops the multiplier from 3 to 1 and removes the segments at x 100, 102 and
    // 104, the three Strength segments.
    EXPECT_EQ(1u, field.score.multiplier);
    EXPECT_EQ(5u, field.score.points) << "being bitten costs no points";
    EXPECT_EQ(3, field.events.playerBitten);
    EXPECT_EQ(3, field.events.bites);
    EXPECT_EQ((std::vector<Point>{Point(100, 20), Point(101, 100), Point(103, 100), Point(105, 100)}),
              positionsOf(field.creatures[0]));
    EXPECT_EQ(field.creatures[0].segments.size(), field.creatures[0].trail.size());
    // The Strength attacker ate three Strength segments: two repetitions each.
    EXPECT_EQ(9u, field.creatures[1].segments.size());
}

TEST_F(PlayfieldTest, ComputerCreatureLosesOneSegmentPerAttacker)
{
    for (int attackers = 1; attackers <= 3; ++attackers) {
        field.creatures.clear();
        field.events.clear();
        add(row(Point(20, 20), TYPE_SPEED, 1)); // the player, out of the way
        // The victim: head far off, then a row of 41 segments, every one in someone's reach.
        add(creatureOf({{Point(100, 20), TYPE_POISON}}));
        // Victim segments span x 90..130, so every attacker at x 90, 110 or 130 has one in reach;
        // each attacker removes exactly one.
        for (int x = 90; x <= 130; ++x) {
            field.creatures[1].segments.push_back(Segment(Point(x, 100), TYPE_POISON));
            field.creatures[1].trail.push_back(Point(x, 100));
        }
        for (int k = 0; k < attackers; ++k) {
            add(row(Point(90 + 20 * k, 110), TYPE_SPEED, 1)); // 20 apart: out of each other's reach
        }
        field.worldPass();
        EXPECT_EQ(42u - attackers, field.creatures[1].segments.size()) << attackers << " attackers";
        EXPECT_EQ(attackers, field.events.bites);
        EXPECT_EQ(0, field.events.playerBitten);
        EXPECT_EQ(0u, field.score.points);
    }
}

TEST_F(PlayfieldTest, PlayerBitingScoresTheSegmentTimesTheMultiplier)
{
    field.score.multiplier = 3;
    add(row(Point(100, 100), TYPE_POISON, 1));
    add(creatureOf(
        {{Point(140, 20), TYPE_POISON}, {Point(130, 60), TYPE_POISON}, {Point(110, 100), TYPE_SPEED}}));
    // The Poison player at (100, 100) bites the Speed tail at (110, 100) (100 <= 224): 6 points at
    // multiplier 3, with the multiplier unchanged.
    field.worldPass();
    EXPECT_EQ(6u, field.score.points);
    EXPECT_EQ(2u, field.creatures[1].segments.size());
    EXPECT_EQ(3u, field.score.multiplier);
}

TEST_F(PlayfieldTest, DeathInANormalGameHandsTheScoreOn)
{
    field.score.points = 42;
    add(row(Point(20, 20), TYPE_SPEED, 2));
    // Creature 1's bite scores nothing, so the handed-on score stays 42. A nonzero score handed on
    // makes isDemo true while demo stays false.
    add(row(Point(104, 100), TYPE_SPEED, 1));  // bites first: it comes first in the list
    add(row(Point(100, 100), TYPE_POISON, 1)); // dies
    add(row(Point(300, 200), TYPE_POISON, 1));
    field.worldPass();

    EXPECT_TRUE(field.events.gameOver);
    EXPECT_EQ(42u, field.events.finalScore);
    EXPECT_EQ(1, field.events.deaths);
    EXPECT_TRUE(field.isDemo()) << "the rest of the frame plays without the player";
    EXPECT_FALSE(field.demo);
    ASSERT_EQ(3u, field.creatures.size());
    EXPECT_EQ(Point(300, 200), field.creatures[2].segments[0].position) << "later creatures move down";
}

TEST_F(PlayfieldTest, DeathInADemoOnlyRemovesTheCreature)
{
    field.demo = true;
    field.score.points = 42;
    add(row(Point(104, 100), TYPE_SPEED, 1));
    add(row(Point(100, 100), TYPE_POISON, 1));
    field.worldPass();

    EXPECT_FALSE(field.events.gameOver);
    EXPECT_EQ(1, field.events.deaths);
    EXPECT_EQ(0u, field.events.finalScore);
    ASSERT_EQ(1u, field.creatures.size());
    EXPECT_EQ(45u, field.score.points) << "the player still scores the bite";
}

TEST_F(PlayfieldTest, DeathOfThePlayerEndsANormalGame)
{
    // The player bites the other's head first (Poison into a Speed head: no growth); the other's
    // next segment lies in the same place and, as its new head, takes the player's only segment.
    add(row(Point(100, 100), TYPE_SPEED, 1));
    add(row(Point(104, 100), TYPE_POISON, 2, Point(0, 0)));
    field.worldPass();
    EXPECT_TRUE(field.events.gameOver);
    EXPECT_EQ(3u, field.events.finalScore);
    EXPECT_EQ(1, field.events.playerBitten);
    ASSERT_EQ(1u, field.creatures.size());
    EXPECT_EQ(Point(104, 100), field.creatures[0].segments[0].position);
}

TEST_F(PlayfieldTest, SecondDeathInThePassDoesNotRewriteTheScore)
{
    // Quadrant 0 goes first: creature 1 kills creature 3 with the score at 10, and 10 is handed
    // on. Then the player kills creature 2, adding 4, for 14.
    field.score.points = 10;
    add(row(Point(200, 60), TYPE_SPEED, 3, Point(0, 1))); // 0: the player, quadrant 1
    add(row(Point(60, 60), TYPE_SPEED, 3, Point(0, 1)));  // 1: quadrant 0
    add(row(Point(205, 58), TYPE_STRENGTH, 1));           // 2: bitten by the player
    add(row(Point(65, 58), TYPE_STRENGTH, 1));            // 3: bitten by creature 1, first
    field.worldPass();

    EXPECT_EQ(2, field.events.deaths);
    EXPECT_EQ(14u, field.score.points) << "the player's bite still scores";
    EXPECT_EQ(10u, field.events.finalScore) << "the score of the first death is handed on";
    EXPECT_TRUE(field.events.gameOver);
    EXPECT_EQ(2u, field.creatures.size());
}

TEST_F(PlayfieldTest, DeathWithAZeroScoreKeepsTheGameNormal)
{
    // Same layout with score 0: the first death hands on 0 and leaves the game normal, so the
    // player's later kill hands on 4.
    add(row(Point(200, 60), TYPE_SPEED, 3, Point(0, 1)));
    add(row(Point(60, 60), TYPE_SPEED, 3, Point(0, 1)));
    add(row(Point(205, 58), TYPE_STRENGTH, 1));
    add(row(Point(65, 58), TYPE_STRENGTH, 1));
    field.worldPass();
    EXPECT_EQ(4u, field.events.finalScore) << "0 did not make it a demo, so the second death handed on again";
}

TEST_F(PlayfieldTest, IndicesAreNotRenumberedAfterADeath)
{
    field.demo = true;
    // Quadrant 0: creature 1 bites creature 2 to death. Creature 3 moves into index 2 but the
    // list of quadrant 1 still names it 3, which is no longer below the count: no bite there.
    add(row(Point(20, 20), TYPE_SPEED, 1, Point(0, -1)));
    // In the demo, creature 1 kills creature 2 and its list entry becomes -1. Creatures 3 and 4
    // move to 2 and 3, but quadrant 1 still names 3 and 4. Index 4 is no longer below the count of
    // 4, so the pair in quadrant 1 does not bite.
    add(row(Point(60, 60), TYPE_SPEED, 3, Point(0, -1)));
    add(row(Point(65, 58), TYPE_STRENGTH, 1));
    add(row(Point(250, 60), TYPE_SPEED, 2, Point(0, -1)));
    add(row(Point(252, 60), TYPE_SPEED, 2, Point(0, -1)));
    field.worldPass();
    EXPECT_EQ(1, field.events.deaths);
    EXPECT_EQ((std::vector<int>{0, 1, -1}), field.quadrants[0]);
    EXPECT_EQ((std::vector<int>{3, 4}), field.quadrants[1]);
    EXPECT_EQ(1, field.events.bites) << "the pair in quadrant 1 was looked up by stale indices";
    EXPECT_EQ(2u, field.creatures[2].segments.size());
    EXPECT_EQ(2u, field.creatures[3].segments.size());
}

TEST_F(PlayfieldTest, AFieldThatNeverStartedHandsOnNoScore)
{
    // Nobody to hand a score to, so deaths only remove.
    Playfield fresh;
    // fresh never had startGame called, so only the reach and pickup the pass reads are set.
    fresh.reachSquared = 256;
    fresh.pickup = std::make_unique<Segment>(Point(300, 230), TYPE_SPEED);
    EXPECT_TRUE(fresh.isDemo());
    fresh.creatures.push_back(row(Point(104, 100), TYPE_SPEED, 1));
    fresh.creatures.push_back(row(Point(100, 100), TYPE_POISON, 1));
    fresh.worldPass();
    EXPECT_FALSE(fresh.events.gameOver);
    EXPECT_EQ(1u, fresh.creatures.size());
}

TEST_F(PlayfieldTest, CreatureWithoutSegmentsTakesNoPart)
{
    add(row(Point(100, 100), TYPE_SPEED, 1));
    // The empty creature stays in the list but is left out of the quadrant lists; only creature 0,
    // at the pickup, eats.
    Creature empty = row(Point(101, 100), TYPE_SPEED, 1);
    empty.segments.clear();
    empty.trail.clear();
    add(empty);
    field.pickup->position = Point(100, 100);
    field.worldPass();
    EXPECT_EQ((std::vector<int>{0}), field.quadrants[0]);
    EXPECT_EQ(1, field.events.pickupsEaten);
    EXPECT_EQ(2u, field.creatures.size());
}

TEST_F(PlayfieldTest, NoPickupNoEating)
{
    field.pickup.reset();
    // With no pickup the creature is still listed, and nothing is eaten.
    add(row(Point(0, 0), TYPE_SPEED, 1));
    field.worldPass();
    EXPECT_EQ(0, field.events.pickupsEaten);
    EXPECT_EQ((std::vector<int>{0}), field.quadrants[0]);
}

} // namespace
