/*
 * Checks what Playfield::startGame builds for each character, with and without demo mode, and
 * which state it resets or keeps. Every test runs on GameTest's manual clock. That clock is what
 * lets two fields played on the same seconds produce identical creatures, pickup and score. Other
 * tests cover restarting with no arguments, which reuses the last character and demo flag, and
 * clearing a field so that the frame passes run on nothing.
 */
#include "GameTestSupport.h"
#include "core/rules/Playfield.h"

#include <gtest/gtest.h>

using namespace gametest;

namespace
{

class StartGameTest : public GameTest
{
  protected:
    Playfield field;
};

TEST_F(StartGameTest, StartingCreaturesPerCharacter)
{
    struct Shape {
        int type;
        std::size_t length;
        std::uint32_t strength, poison, speed;
        Point velocity;
        int mode; // in a normal game; creature 0 is manual then
    };
    struct Case {
        int character;
        Shape creature[3];
    };
    // Strength: 3 segments and strength 3. Poison: 5 segments and poison 5. Speed: 7 segments and
    // speed 6. TYPE_UNSET: one motionless manual segment.
    const Shape strength{TYPE_STRENGTH, 3, 3, 0, 0, Point(0, 0), STEER_HUNT};
    const Shape poison{TYPE_POISON, 5, 0, 5, 0, Point(0, 0), STEER_FORAGE};
    const Shape speed{TYPE_SPEED, 7, 0, 0, 6, Point(0, 0), STEER_FLEE};
    const Shape unset{TYPE_UNSET, 1, 0, 0, 0, Point(0, 0), STEER_MANUAL};
    auto moving = [](Shape s, Point v) {
        s.velocity = v;
        return s;
    };
    // The character's own shape is creature 0 and stands still. Of the other two types, the one at
    // index 1 moves (1, -1) and the one at index 2 moves (-1, -1); the order depends on the
    // character.
    const Case cases[] = {
        {TYPE_STRENGTH, {strength, moving(poison, Point(1, -1)), moving(speed, Point(-1, -1))}},
        {TYPE_POISON, {poison, moving(strength, Point(1, -1)), moving(speed, Point(-1, -1))}},
        {TYPE_SPEED, {speed, moving(poison, Point(1, -1)), moving(strength, Point(-1, -1))}},
        {TYPE_UNSET, {unset, unset, unset}},
    };
    // Only the heads differ; every later segment of all three creatures is stacked at (100, 100).
    const Point heads[3] = {Point(100, 100), Point(50, 50), Point(150, 150)};

    for (const bool demo : {false, true}) {
        for (const Case& c : cases) {
            field.startGame(c.character, demo);
            ASSERT_EQ(3u, field.creatures.size());
            for (int k = 0; k < 3; ++k) {
                const Shape& want = c.creature[k];
                const Creature& got = field.creatures[static_cast<std::size_t>(k)];
                const std::string name = "character " + std::to_string(c.character) + (demo ? " demo" : "") +
                                         " creature " + std::to_string(k);
                ASSERT_EQ(want.length, got.segments.size()) << name;
                EXPECT_EQ(want.length, got.trail.size()) << name;
                for (const Segment& s : got.segments) {
                    EXPECT_EQ(want.type, s.type) << name;
                }
                EXPECT_EQ(heads[k], got.segments[0].position) << name;
                for (std::size_t s = 1; s < got.segments.size(); ++s) {
                    EXPECT_EQ(Point(100, 100), got.segments[s].position) << name;
                }
                EXPECT_EQ(want.strength, got.strength) << name;
                EXPECT_EQ(want.poison, got.poison) << name;
                EXPECT_EQ(want.speed, got.speed) << name;
                EXPECT_EQ(want.velocity, got.velocity) << name;
                // Creature 0 is steered by hand in a normal game. In a demo it keeps its type's
                // mode, like the others.
                const int mode = (k == 0 && !demo) ? STEER_MANUAL : want.mode;
                EXPECT_EQ(mode, got.steerMode) << name;
                if (want.length > 1) {
                    EXPECT_EQ(Point(100, 100), got.target) << name << ": aims where it last ate";
                }
                EXPECT_EQ(12u, got.divideLength) << name;
            }
        }
    }
}

TEST_F(StartGameTest, SpeedPlayerMovesSixPixelsPerFrame)
{
    // Speed 6 moves the head six pixels per move, (100, 100) to (106, 100); a Strength player with
    // speed 0 moves one pixel.
    field.startGame(TYPE_SPEED, false);
    field.creatures[0].velocity = Point(1, 0);
    field.creatures[0].move();
    EXPECT_EQ(Point(106, 100), field.creatures[0].segments[0].position);
    field.startGame(TYPE_STRENGTH, false);
    field.creatures[0].velocity = Point(0, -1);
    field.creatures[0].move();
    EXPECT_EQ(Point(100, 99), field.creatures[0].segments[0].position);
}

TEST_F(StartGameTest, PickupAndFreshState)
{
    field.plagueLimit = 30;
    field.mutationLimit = 30;
    field.score.points = 99;
    field.score.multiplier = 4;
    field.plagueBanner = field.mutationBanner = true;
    field.reachSquared = 400;
    field.quadrants[1] = {1, 2};
    // The fields set beforehand must all be reset, apart from reachSquared, which startGame leaves
    // alone.
    field.startGame(TYPE_STRENGTH, false);

    ASSERT_TRUE(field.pickup);
    // The pickup lands in the square 30..210 on both axes, with a type from TYPE_SPEED to
    // TYPE_STRENGTH.
    EXPECT_GE(field.pickup->position.x, 30);
    EXPECT_LE(field.pickup->position.x, 210);
    EXPECT_GE(field.pickup->position.y, 30);
    EXPECT_LE(field.pickup->position.y, 210);
    EXPECT_GE(field.pickup->type, TYPE_SPEED);
    EXPECT_LE(field.pickup->type, TYPE_STRENGTH);
    EXPECT_FALSE(field.pickupTaken);
    EXPECT_EQ(6u, field.plagueLimit);
    EXPECT_EQ(4u, field.mutationLimit);
    EXPECT_EQ(0u, field.score.points);
    EXPECT_EQ(1u, field.score.multiplier);
    EXPECT_FALSE(field.plagueBanner || field.mutationBanner);
    EXPECT_TRUE(field.quadrants[1].empty());
    EXPECT_EQ(400u, field.reachSquared) << "the owner's contact distance stays";
}

TEST_F(StartGameTest, SameClockSecondsSameGame)
{
    // The generator is shared, so the two games run one after the other on the same clock.
    auto play = [this](Playfield& f) {
        // Each game starts at second 5000 and advances one second every 30 frames, so both fields
        // see the same seed sequence.
        clock.setSeconds(5000);
        f.startGame(TYPE_SPEED, true);
        for (int frame = 0; frame < 900; ++frame) {
            if (frame % 30 == 0) {
                clock.setSeconds(5000 + frame / 30);
            }
            f.step();
            f.populationCheck();
            f.divisionPass();
        }
    };
    Playfield other;
    play(field);
    play(other);
    EXPECT_EQ(field.pickup->position, other.pickup->position);
    EXPECT_EQ(field.score.points, other.score.points);
    ASSERT_EQ(field.creatures.size(), other.creatures.size());
    for (std::size_t k = 0; k < field.creatures.size(); ++k) {
        EXPECT_EQ(positionsOf(field.creatures[k]), positionsOf(other.creatures[k]));
        EXPECT_EQ(field.creatures[k].direction, other.creatures[k].direction);
    }
}

TEST_F(StartGameTest, KeepsCharacterAndDemoForAFreshStart)
{
    EXPECT_TRUE(field.isDemo()) << "a field that never started has nobody to hand a score to";
    field.startGame(TYPE_POISON, true);
    field.score.points = 7;
    // Without arguments the previous character and demo flag are used again; the score still goes
    // back to 0.
    field.startGame();
    EXPECT_EQ(TYPE_POISON, field.creatures[0].segments[0].type);
    EXPECT_EQ(STEER_FORAGE, field.creatures[0].steerMode) << "a demo keeps the steering of its type";
    EXPECT_EQ(0u, field.score.points);
    EXPECT_TRUE(field.isDemo());

    field.startGame(TYPE_POISON, false);
    field.startGame();
    EXPECT_EQ(STEER_MANUAL, field.creatures[0].steerMode);
    EXPECT_FALSE(field.isDemo());

    // kNoCharacter gives the TYPE_UNSET layout: creature 1 is unset, manual and not moving.
    field.startGame(Playfield::kNoCharacter, false);
    field.startGame();
    EXPECT_EQ(TYPE_UNSET, field.creatures[1].segments[0].type);
    EXPECT_EQ(STEER_MANUAL, field.creatures[1].steerMode);
    EXPECT_EQ(Point(0, 0), field.creatures[1].velocity);
}

TEST_F(StartGameTest, ClearFreesEverything)
{
    field.startGame(TYPE_STRENGTH, false);
    field.worldPass();
    field.clear();
    EXPECT_FALSE(field.pickup);
    EXPECT_TRUE(field.creatures.empty());
    for (const auto& list : field.quadrants) {
        EXPECT_TRUE(list.empty());
    }
    // On an empty field with no pickup, these passes must run without touching anything.
    field.step(); // nothing to do, nothing read
    field.populationCheck();
    field.divisionPass();
}

} // namespace
