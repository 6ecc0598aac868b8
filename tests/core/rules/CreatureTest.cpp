/*
 * Tests a Creature, a chain of typed Segments led by its head, through moving, steering, eating,
 * setting its type and mutating. The GameTest fixture supplies the clock that the shared random
 * generator is reseeded from. drawsAfterReseed predicts a creature's draws by reseeding from that
 * same second. This works because Random objects share one generator while each keeps its own
 * range. creatureOf, row, positionsOf and typesOf build creatures with chosen segments and
 * counters and read them back.
 */
#include "core/rules/Creature.h"

#include "GameTestSupport.h"
#include "core/base/Random.h"
#include "core/rules/Segment.h"

#include <gtest/gtest.h>
#include <map>

using namespace gametest;

namespace
{

class CreatureTest : public GameTest
{
};

// What the shared generator gives right after a reseed from the clock, in [min, max].
std::vector<int> drawsAfterReseed(int min, int max, int count)
{
    // Constructing a Random reseeds the shared generator from the clock. Within one clock second,
    // these values are what the next reseeded draws in the same range will give.
    Random r(min, max);
    std::vector<int> values;
    for (int k = 0; k < count; ++k) {
        values.push_back(r.nextInt());
    }
    return values;
}

TEST_F(CreatureTest, RandomTypeHasOddsThreeFourFive)
{
    Random source;
    std::map<int, int> counts;
    for (int k = 0; k < 12000; ++k) {
        ++counts[randomType(source)];
    }
    // Odds of 3, 4 and 5 in 12 give about 3000, 4000 and 5000 of 12000 draws. The source is left
    // with the range 1 to 12.
    ASSERT_EQ(3u, counts.size());
    EXPECT_NEAR(3000, counts[TYPE_SPEED], 300);
    EXPECT_NEAR(4000, counts[TYPE_POISON], 300);
    EXPECT_NEAR(5000, counts[TYPE_STRENGTH], 300);
    EXPECT_EQ(1, source.min);
    EXPECT_EQ(12, source.max);
}

TEST_F(CreatureTest, ConstructingASegmentReseedsButCopyingDoesNot)
{
    // The generator is shared: r keeps its range of 0 to 1000 while the Segment's Random uses 0 to
    // 1. After the Segment reseeds, r's next draw repeats its first one. Copying does not reseed,
    // so the draw after that repeats the second one.
    Random r(0, 1000);
    const int first = r.nextInt();
    const int second = r.nextInt();
    r.nextInt();
    const Segment s(Point(3, 4), TYPE_POISON);
    EXPECT_EQ(first, r.nextInt()) << "construction reseeds";
    const Segment copy = s;
    EXPECT_EQ(second, r.nextInt()) << "a copy does not";
    EXPECT_EQ(Point(3, 4), copy.position);
    EXPECT_EQ(TYPE_POISON, copy.type);
    EXPECT_EQ(0, s.random.min);
    EXPECT_EQ(1, s.random.max);
}

TEST_F(CreatureTest, ConstructionStartsWithOneSegmentAndRandomAim)
{
    // Each expected value comes from a fresh reseed, so the checks hold only if construction
    // reseeds before drawing the direction and again before drawing the two aim coordinates.
    const std::vector<int> direction = drawsAfterReseed(0, 7, 1);
    const std::vector<int> aim = drawsAfterReseed(10, 230, 2);

    for (const Creature& c : {Creature(40, 60), Creature(Segment(Point(40, 60), TYPE_SPEED))}) {
        EXPECT_EQ(99999u, c.lastDistance);
        EXPECT_EQ(STEER_MANUAL, c.steerMode);
        EXPECT_EQ(direction[0], c.direction);
        EXPECT_EQ(Point(0, 0), c.velocity);
        EXPECT_EQ(Point(aim[0], aim[1]), c.target);
        ASSERT_EQ(1u, c.segments.size());
        EXPECT_EQ(std::vector<Point>{Point(40, 60)}, c.trail);
        EXPECT_EQ(Point(40, 60), c.segments[0].position);
        EXPECT_EQ(0u, c.strength + c.poison + c.speed);
        EXPECT_EQ(12u, c.divideLength);
    }
    EXPECT_EQ(TYPE_UNSET, Creature(1, 2).segments[0].type);
    EXPECT_EQ(TYPE_SPEED, Creature(Segment(Point(1, 2), TYPE_SPEED)).segments[0].type);
}

TEST_F(CreatureTest, AimAlwaysLiesOnTheScreen)
{
    // Each second gives a different seed, so 200 seconds try 200 aims and directions against the
    // 10 to 230 box and the codes 0 to 7.
    for (long second = 0; second < 200; ++second) {
        clock.setSeconds(second);
        const Creature c(0, 0);
        EXPECT_GE(c.target.x, 10);
        EXPECT_LE(c.target.x, 230);
        EXPECT_GE(c.target.y, 10);
        EXPECT_LE(c.target.y, 230);
        EXPECT_GE(c.direction, 0);
        EXPECT_LE(c.direction, 7);
    }
}

TEST_F(CreatureTest, CompassCodes)
{
    // Codes 0 and 1 set only y, to -1 or 1, and keep x. Codes 2 and 3 set only x and keep y. Codes
    // 4 to 7 replace both with a diagonal unit step.
    const Point expected[8] = {Point(3, -1),  Point(3, 1),  Point(-1, -2), Point(1, -2),
                               Point(-1, -1), Point(1, -1), Point(-1, 1),  Point(1, 1)};
    for (int code = 0; code < 8; ++code) {
        Steering s;
        s.direction = code;
        Point v(3, -2);
        s.turn(v);
        EXPECT_EQ(expected[code], v) << "code " << code;
    }
}

TEST_F(CreatureTest, MoveWrapsFirstThenAdds)
{
    struct Case {
        Point start;
        Point velocity;
        std::uint32_t speed;
        Point afterOne;
        Point afterTwo;
    };
    // The cases show, before the step is added, x below 0 restarting at 320, x above 312 at 0, y
    // below 0 at 240 and y above 232 at 0. For example, (2, 3) moving (-4, -4) reaches (-2, -1),
    // then (320 - 4, 240 - 4) = (316, 236). Speeds 0 and 1 both leave a unit step as it is.
    const Case cases[] = {
        {Point(0, 100), Point(-1, 0), 0, Point(-1, 100), Point(319, 100)},
        {Point(312, 100), Point(1, 0), 0, Point(313, 100), Point(1, 100)},
        {Point(100, 0), Point(0, -1), 1, Point(100, -1), Point(100, 239)},
        {Point(100, 232), Point(0, 1), 1, Point(100, 233), Point(100, 1)},
        {Point(312, 232), Point(1, 1), 6, Point(318, 238), Point(6, 6)},
        {Point(2, 3), Point(-1, -1), 4, Point(-2, -1), Point(316, 236)},
        {Point(100, 100), Point(1, 0), 4, Point(104, 100), Point(108, 100)},
        {Point(100, 100), Point(1, 1), 1, Point(101, 101), Point(102, 102)},
        {Point(100, 100), Point(0, 0), 6, Point(100, 100), Point(100, 100)},
    };
    for (const Case& c : cases) {
        Creature creature = creatureOf({{c.start, TYPE_SPEED}}, 0, 0, c.speed);
        creature.velocity = c.velocity;
        creature.move();
        EXPECT_EQ(c.afterOne, creature.segments[0].position) << c.start << " v " << c.velocity;
        creature.move();
        EXPECT_EQ(c.afterTwo, creature.segments[0].position) << c.start << " v " << c.velocity;
    }
}

TEST_F(CreatureTest, SpeedScalesOnlyUnitComponents)
{
    Creature c = creatureOf({{Point(100, 100), TYPE_SPEED}}, 0, 0, 4);
    c.velocity = Point(4, -1); // compass code 0 arrived after a move to the right
    c.move();
    // Speed 4 multiplies only the -1 component, giving (4, -4), and the 4 is not scaled to 16. On
    // the next move no unit component is left, so the velocity stays.
    EXPECT_EQ(Point(4, -4), c.velocity);
    EXPECT_EQ(Point(104, 96), c.segments[0].position);
    c.move();
    EXPECT_EQ(Point(4, -4), c.velocity) << "scaled once per change of direction";
    EXPECT_EQ(Point(108, 92), c.segments[0].position);
}

TEST_F(CreatureTest, ChainFollowsTheHead)
{
    Creature c =
        creatureOf({{Point(10, 10), TYPE_SPEED}, {Point(10, 9), TYPE_POISON}, {Point(10, 8), TYPE_STRENGTH}});
    c.velocity = Point(1, 0);
    c.move();
    // Each segment takes the old position of the one ahead of it, and trail keeps the positions
    // from before the move. Types stay in place.
    EXPECT_EQ((std::vector<Point>{Point(11, 10), Point(10, 10), Point(10, 9)}), positionsOf(c));
    EXPECT_EQ((std::vector<Point>{Point(10, 10), Point(10, 9), Point(10, 8)}), c.trail);
    EXPECT_EQ((std::vector<int>{TYPE_SPEED, TYPE_POISON, TYPE_STRENGTH}), typesOf(c));
}

TEST_F(CreatureTest, SteeringKeepsOrRedrawsTheDirection)
{
    struct Case {
        int mode;
        Point velocity;
        bool keeps;
    };
    // The head starts at (100, 100) and the target is (200, 100).
    const Case cases[] = {
        {STEER_HUNT, Point(1, 0), true},    {STEER_HUNT, Point(-1, 0), false},
        {STEER_FORAGE, Point(1, 0), true},  {STEER_FORAGE, Point(-1, 0), false},
        {STEER_FLEE, Point(-1, 0), true},   {STEER_FLEE, Point(1, 0), false},
        {STEER_HUNT, Point(0, 0), false},   {STEER_FLEE, Point(0, 0), false},
        {STEER_FORAGE, Point(0, 0), false},
    };
    const Point compass[8] = {Point(0, -1),  Point(0, 1),  Point(-1, 0), Point(1, 0),
                              Point(-1, -1), Point(1, -1), Point(-1, 1), Point(1, 1)};
    // Hunt and forage keep their direction while moving toward the target, and flee keeps it while
    // moving away. A zero velocity always redraws.
    for (const Case& c : cases) {
        Creature creature = creatureOf({{Point(100, 100), TYPE_STRENGTH}});
        creature.target = Point(200, 100);
        creature.steerMode = c.mode;
        const int drawn = drawsAfterReseed(0, 7, 1)[0];
        // Adding 3 modulo 8 makes the held code differ from any redraw, and reseedFromClock right
        // before move makes move's redraw equal drawn.
        const int held = (drawn + 3) % 8; // differs from what a redraw gives
        creature.direction = held;
        creature.velocity = c.velocity;
        Random::reseedFromClock();
        creature.move();

        const int expected = c.keeps ? held : drawn;
        EXPECT_EQ(expected, creature.direction) << "mode " << c.mode << " v " << c.velocity;
        Point v = c.velocity;
        if (expected <= 1) {
            v.y = compass[expected].y;
        } else if (expected <= 3) {
            v.x = compass[expected].x;
        } else {
            v = compass[expected];
        }
        EXPECT_EQ(v, creature.velocity) << "mode " << c.mode << " v " << c.velocity;
        // 10000 is 100 squared, the gap from the head at (100, 100) to the target at (200, 100)
        // before the head moves.
        EXPECT_EQ(10000u, creature.lastDistance);
    }
}

TEST_F(CreatureTest, ManualCreatureNeverTurns)
{
    Creature creature = creatureOf({{Point(100, 100), TYPE_STRENGTH}});
    creature.direction = 4;
    creature.velocity = Point(1, 0);
    creature.target = Point(0, 0);
    creature.move();
    EXPECT_EQ(Point(1, 0), creature.velocity);
    EXPECT_EQ(4, creature.direction);
    // A manual creature keeps its velocity and direction even when heading away from the target,
    // and lastDistance keeps its starting 99999.
    EXPECT_EQ(99999u, creature.lastDistance);
}

TEST_F(CreatureTest, MoveOfACreatureWithoutSegmentsDoesNothing)
{
    Creature creature(5, 5);
    creature.segments.clear();
    creature.trail.clear();
    creature.velocity = Point(1, 1);
    creature.move();
    EXPECT_TRUE(creature.segments.empty());
    EXPECT_TRUE(creature.trail.empty());
}

TEST_F(CreatureTest, Eat)
{
    struct Case {
        const char* name;
        std::vector<int> body; // segment types, head first
        std::uint32_t strength, poison, speed;
        int food;
        std::vector<int> bodyAfter;
        std::uint32_t strengthAfter, poisonAfter, speedAfter;
    };
    const int P = TYPE_POISON, S = TYPE_SPEED, R = TYPE_STRENGTH, U = TYPE_UNSET;
    // Read from the table: strength food adds two segments and 2 strength. Speed food into a speed
    // head adds two segments and one speed, up to 6. Poison food into a poison head adds one
    // segment, and on a poison tail it drops the tail. Otherwise poison turns the tail to poison,
    // takes one from the tail's counter (stopping at 0) and adds one to the other of strength and
    // speed. Poison rises by one in every poison case.
    const Case cases[] = {
        {"strength into speed head, speed 1", {S}, 0, 0, 1, R, {S, R, R}, 2, 0, 0},
        {"speed into speed head, speed 5", {S}, 0, 0, 5, S, {S, S, S}, 0, 0, 6},
        {"speed into strength head, speed 4", {R}, 1, 0, 4, S, {R, S}, 1, 0, 4},
        {"speed into poison head, speed 3", {P}, 0, 1, 3, S, {P, S}, 0, 1, 4},
        {"speed into speed head, speed 6", {S}, 0, 0, 6, S, {S, S, S}, 0, 0, 6},
        {"strength into strength head", {R}, 1, 0, 0, R, {R, R, R}, 3, 0, 0},
        {"poison into poison head", {P}, 0, 1, 0, P, {P, P}, 0, 2, 0},
        {"poison on a poison tail", {R, R, P}, 2, 0, 0, P, {R, R}, 2, 1, 0},
        {"poison on a one-segment speed creature", {S}, 0, 0, 1, P, {P}, 1, 1, 0},
        {"poison on a strength tail", {S, R}, 1, 0, 2, P, {S, P}, 0, 1, 3},
        {"poison on a strength tail, no strength", {S, R}, 0, 0, 2, P, {S, P}, 0, 1, 3},
        {"poison on a speed tail, no speed", {R, S}, 1, 0, 0, P, {R, P}, 2, 1, 0},
        {"poison on an unset tail", {U}, 0, 0, 0, P, {P}, 0, 1, 0},
        {"unset food into speed head", {S}, 0, 0, 1, U, {S, U}, 0, 0, 1},
        {"unset food into unset head", {U}, 0, 0, 0, U, {U, U, U}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<Part> parts;
        for (std::size_t k = 0; k < c.body.size(); ++k) {
            parts.push_back({Point(50, 50 + static_cast<int>(k)), c.body[k]});
        }
        Creature creature = creatureOf(parts, c.strength, c.poison, c.speed);
        // A steering mode is set so that the later check shows eating leaves it unchanged.
        creature.steerMode = c.body[0] == S ? STEER_FLEE : STEER_HUNT;
        const int mode = creature.steerMode;
        const Segment food(Point(77, 88), c.food);
        creature.eat(food);

        EXPECT_EQ(c.bodyAfter, typesOf(creature)) << c.name;
        EXPECT_EQ(c.strengthAfter, creature.strength) << c.name;
        EXPECT_EQ(c.poisonAfter, creature.poison) << c.name;
        EXPECT_EQ(c.speedAfter, creature.speed) << c.name;
        EXPECT_EQ(Point(77, 88), creature.target) << c.name;
        EXPECT_EQ(mode, creature.steerMode) << c.name;
        // New segments start at the food's position, in both segments and trail, which stay the
        // same length.
        ASSERT_EQ(creature.segments.size(), creature.trail.size()) << c.name;
        for (std::size_t k = c.body.size(); k < creature.segments.size(); ++k) {
            EXPECT_EQ(Point(77, 88), creature.segments[k].position) << c.name;
            EXPECT_EQ(Point(77, 88), creature.trail[k]) << c.name;
        }
        EXPECT_EQ(food.type, c.food) << "food is only read";
    }
}

TEST_F(CreatureTest, EatingOwnSegmentReadsItBeforeGrowing)
{
    Creature creature = creatureOf({{Point(1, 1), TYPE_STRENGTH}, {Point(2, 2), TYPE_STRENGTH}});
    // The food is a reference into the segments vector that eating grows, so its position and type
    // must be read before any segment is added. Strength food gives 2 + 2 = 4 segments, the last
    // at (2, 2).
    creature.eat(creature.segments[1]);
    EXPECT_EQ(4u, creature.segments.size());
    EXPECT_EQ(Point(2, 2), creature.segments[3].position);
}

TEST_F(CreatureTest, EatingWithoutSegmentsNeedsNoHeadOrTail)
{
    Creature creature(5, 5);
    creature.segments.clear();
    creature.trail.clear();
    // With no tail, poison only raises the counter. With no head to match, speed food adds a
    // single segment.
    creature.eat(Segment(Point(9, 9), TYPE_POISON));
    EXPECT_TRUE(creature.segments.empty());
    EXPECT_EQ(1u, creature.poison);
    creature.eat(Segment(Point(9, 9), TYPE_SPEED));
    EXPECT_EQ(std::vector<int>{TYPE_SPEED}, typesOf(creature));
    EXPECT_EQ(1u, creature.trail.size());
}

TEST_F(CreatureTest, SetType)
{
    struct Case {
        int type;
        int modeAfter;
        std::uint32_t strength, poison, speed;
    };
    const Case cases[] = {
        {TYPE_STRENGTH, STEER_HUNT, 1, 0, 0}, {TYPE_POISON, STEER_FORAGE, 0, 1, 0},
        {TYPE_SPEED, STEER_FLEE, 0, 0, 1},    {TYPE_UNSET, STEER_MANUAL, 0, 0, 0},
        {TYPE_NONE, STEER_MANUAL, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Creature creature = creatureOf({{Point(1, 1), TYPE_SPEED}, {Point(1, 2), TYPE_SPEED}}, 5, 6, 7);
        // setType changes only the head's type, sets the matching counter to 1 and clears the
        // other two (5, 6, 7 become 1, 0, 0 for strength), and picks hunt, forage or flee.
        creature.setType(c.type);
        EXPECT_EQ((std::vector<int>{c.type, TYPE_SPEED}), typesOf(creature));
        EXPECT_EQ(c.modeAfter, creature.steerMode) << c.type;
        EXPECT_EQ(c.strength, creature.strength) << c.type;
        EXPECT_EQ(c.poison, creature.poison) << c.type;
        EXPECT_EQ(c.speed, creature.speed) << c.type;
    }
    Creature hunter = creatureOf({{Point(1, 1), TYPE_STRENGTH}}, 3);
    hunter.steerMode = STEER_HUNT;
    hunter.setType(TYPE_UNSET);
    // TYPE_UNSET clears the counters but keeps the mode, so the table's STEER_MANUAL for it is the
    // mode creatureOf started with.
    EXPECT_EQ(STEER_HUNT, hunter.steerMode) << "TYPE_UNSET keeps the steering mode";
    EXPECT_EQ(TYPE_UNSET, hunter.segments[0].type);
}

TEST_F(CreatureTest, DominantType)
{
    struct Case {
        std::uint32_t strength, poison, speed;
        int type;
    };
    // Ties go to speed, then poison, then strength: (2, 2, 2) gives speed, (3, 3, 1) gives poison
    // and (3, 1, 3) gives speed. All zero gives TYPE_NONE.
    const Case cases[] = {
        {2, 2, 2, TYPE_SPEED},  {3, 2, 2, TYPE_STRENGTH}, {0, 1, 0, TYPE_POISON}, {0, 0, 0, TYPE_NONE},
        {2, 3, 2, TYPE_POISON}, {3, 3, 1, TYPE_POISON},   {3, 1, 3, TYPE_SPEED},  {4, 3, 1, TYPE_STRENGTH},
        {0, 0, 1, TYPE_SPEED},  {1, 0, 0, TYPE_STRENGTH},
    };
    for (const Case& c : cases) {
        const Creature creature = creatureOf({{Point(1, 1), TYPE_SPEED}}, c.strength, c.poison, c.speed);
        EXPECT_EQ(c.type, creature.dominantType()) << c.strength << "," << c.poison << "," << c.speed;
    }
}

TEST_F(CreatureTest, MutateRedrawsEveryTypeWithTheSegmentsOwnRandom)
{
    Creature creature = row(Point(10, 10), TYPE_UNSET, 40);
    creature.strength = 7;
    creature.steerMode = STEER_FLEE;
    // Each of the 40 segments draws a new type from its own Random, left with the range 1 to 12
    // that randomType uses. The counters and steering mode stay as they were.
    creature.mutate();
    std::map<int, int> seen;
    for (const Segment& s : creature.segments) {
        ++seen[s.type];
        EXPECT_EQ(1, s.random.min);
        EXPECT_EQ(12, s.random.max);
    }
    EXPECT_EQ(0, seen[TYPE_UNSET]);
    EXPECT_EQ(40, seen[TYPE_SPEED] + seen[TYPE_POISON] + seen[TYPE_STRENGTH]);
    EXPECT_EQ(40u, creature.segments.size());
    EXPECT_EQ(7u, creature.strength);
    EXPECT_EQ(STEER_FLEE, creature.steerMode);
}

} // namespace
