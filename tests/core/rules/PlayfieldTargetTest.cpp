/*
 * Checks how Playfield::chooseTarget picks a creature's target and steering mode, and that step
 * chooses targets before moving each creature in index order. ChooseTargetTest sets the quadrant 0
 * list by hand, so each case controls exactly which creatures are scanned and in what order.
 * Poison forages the pickup. Strength scans tails, and Speed scans heads, moving a search point
 * from (0, 0) to each one in reach. Other types are left untouched.
 */
#include "GameTestSupport.h"
#include "core/rules/Playfield.h"

#include <gtest/gtest.h>

using namespace gametest;

namespace
{

// Six creatures with heads in quadrant 0 and known heads and tails; creature 4 is the one whose
// target is chosen, with its type and length set per case. The quadrant list is set by hand.
class ChooseTargetTest : public PlayfieldTest
{
  protected:
    const Point pickupAt{200, 200};

    void build(int subjectType, int subjectLength)
    {
        field.pickup->position = pickupAt;
        // Heads and tails: 0 is (6, 6)/(8, 8), 1 is (18, 6)/(20, 8), 2 is (60, 60)/(100, 100), 3
        // is (28, 6)/(10, 10) and 5 is (90, 90)/(15, 15).
        add(creatureOf({{Point(6, 6), TYPE_SPEED}, {Point(7, 7), TYPE_SPEED}, {Point(8, 8), TYPE_SPEED}}));
        add(creatureOf({{Point(18, 6), TYPE_SPEED}, {Point(20, 8), TYPE_SPEED}}));
        add(creatureOf({{Point(60, 60), TYPE_SPEED}, {Point(100, 100), TYPE_SPEED}}));
        add(creatureOf({{Point(28, 6), TYPE_SPEED}, {Point(10, 10), TYPE_SPEED}}));
        add(row(Point(50, 50), subjectType, subjectLength, Point(1, 0)));
        add(creatureOf({{Point(90, 90), TYPE_SPEED}, {Point(15, 15), TYPE_SPEED}}));
        field.creatures[4].target = Point(1, 2);
        field.creatures[4].steerMode = STEER_MANUAL;
    }
};

TEST_F(ChooseTargetTest, ByHeadTypeAndScan)
{
    struct Case {
        const char* name;
        int type;
        int length;
        std::vector<int> list;
        Point target; // (-1, -1) stands for the pickup
        int mode;
    };
    const Point P(-1, -1);
    // Reach is 256 squared. Strength of length 5 with {0, 1, 4} moves from (0, 0) to tail (8, 8)
    // (128) and then to (20, 8) (144). Speed of length 7 with {0, 1, 4} goes to head (6, 6) (72),
    // then (18, 6) (144). Strength shorter than 5, Speed longer than 7, and a list holding only
    // the subject all give the pickup.
    const Case cases[] = {
        {"poison forages the pickup", TYPE_POISON, 9, {0, 1, 4}, P, STEER_FORAGE},
        {"short hunter goes for the pickup", TYPE_STRENGTH, 4, {0, 4}, P, STEER_HUNT},
        {"lone hunter goes for the pickup", TYPE_STRENGTH, 5, {4}, P, STEER_HUNT},
        {"a tail within reach of (0, 0)", TYPE_STRENGTH, 5, {0, 4}, Point(8, 8), STEER_HUNT},
        {"no tail within reach of (0, 0)", TYPE_STRENGTH, 5, {1, 4}, Point(0, 0), STEER_HUNT},
        {"a tail within reach of the tail chosen before",
         TYPE_STRENGTH,
         5,
         {0, 1, 4},
         Point(20, 8),
         STEER_HUNT},
        {"order matters", TYPE_STRENGTH, 5, {1, 0, 4}, Point(8, 8), STEER_HUNT},
        {"far tails are passed over", TYPE_STRENGTH, 5, {0, 1, 2, 3, 4}, Point(10, 10), STEER_HUNT},
        {"an out-of-range entry shortens the walk", TYPE_STRENGTH, 5, {7, 0, 1, 4}, Point(8, 8), STEER_HUNT},
        {"a removed entry shortens the walk", TYPE_STRENGTH, 5, {-1, 1, 0, 4}, Point(0, 0), STEER_HUNT},
        {"list position equal to the own index: pickup", TYPE_STRENGTH, 5, {0, 1, 2, 3, 5, 4}, P, STEER_HUNT},
        {"a head within reach of (0, 0)", TYPE_SPEED, 7, {0, 4}, Point(6, 6), STEER_FLEE},
        {"no head within reach of (0, 0)", TYPE_SPEED, 7, {1, 4}, Point(0, 0), STEER_FLEE},
        {"a head within reach of the head chosen before", TYPE_SPEED, 7, {0, 1, 4}, Point(18, 6), STEER_FLEE},
        {"own index position changes nothing for speed",
         TYPE_SPEED,
         7,
         {0, 1, 2, 3, 5, 4},
         Point(28, 6),
         STEER_FLEE},
        {"long speed creature goes for the pickup", TYPE_SPEED, 8, {0, 4}, P, STEER_FLEE},
        {"lone speed creature goes for the pickup", TYPE_SPEED, 3, {4}, P, STEER_FLEE},
        {"other types keep everything", TYPE_UNSET, 5, {0, 4}, Point(1, 2), STEER_MANUAL},
        {"other types keep everything", TYPE_NONE, 5, {0, 4}, Point(1, 2), STEER_MANUAL},
    };
    for (const Case& c : cases) {
        field.creatures.clear();
        build(c.type, c.length);
        field.quadrants[0] = c.list;
        field.chooseTarget(4);
        // The pickup position stands in for P, so the table can name it before build places the
        // pickup.
        const Point expected = c.target == P ? pickupAt : c.target;
        EXPECT_EQ(expected, field.creatures[4].target) << c.name;
        EXPECT_EQ(c.mode, field.creatures[4].steerMode) << c.name;
    }
}

TEST_F(ChooseTargetTest, NeverForThePlayerOrOutOfRange)
{
    build(TYPE_POISON, 3);
    field.creatures[0].segments[0].type = TYPE_POISON;
    field.creatures[0].target = Point(1, 1);
    field.quadrants[0] = {0, 1, 2, 3, 4, 5};
    // Index 0 is the player, so its target stays as set even with a Poison head.
    field.chooseTarget(0);
    EXPECT_EQ(Point(1, 1), field.creatures[0].target);
    // Indices 6 and -1 lie outside the six creatures, and these calls must do nothing.
    field.chooseTarget(6);
    field.chooseTarget(-1);
    field.creatures[4].segments.clear();
    field.creatures[4].trail.clear();
    field.chooseTarget(4);
    EXPECT_EQ(Point(1, 2), field.creatures[4].target) << "a creature without a head chooses nothing";
}

TEST_F(PlayfieldTest, MovePassTargetsThenMovesInIndexOrder)
{
    field.pickup->position = Point(100, 100);
    add(row(Point(10, 10), TYPE_POISON, 1));
    add(row(Point(30, 30), TYPE_POISON, 1));
    field.creatures[0].velocity = Point(1, 0);
    field.creatures[1].velocity = Point(0, 1);
    field.creatures[0].target = Point(5, 5);
    // One step sets the Poison creature's target to the pickup, leaves the player's alone, and
    // moves each head one pixel by its velocity.
    field.step();
    EXPECT_EQ(Point(5, 5), field.creatures[0].target) << "the player gets no target";
    EXPECT_EQ(Point(100, 100), field.creatures[1].target);
    EXPECT_EQ(STEER_FORAGE, field.creatures[1].steerMode);
    EXPECT_EQ(Point(11, 10), field.creatures[0].segments[0].position);
    EXPECT_EQ(Point(30, 31), field.creatures[1].segments[0].position);
}

} // namespace
