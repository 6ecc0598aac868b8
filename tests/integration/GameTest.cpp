#include "screens/ScreenParams.h"
#include "screens/StateMain.h"
#include "screens/StateTitle.h"
#include "support/GameHarness.h"

#include <gtest/gtest.h>

using testsupport::GameHarness;
using testsupport::pixelAt;
using testsupport::pushKey;

namespace
{

// Creature 2 shrinks to one segment right in front of creature 1's head, at height y: the next
// frame's bite kills it.
void lineUpAFatalBite(Playfield& field, int y)
{
    Creature& victim = field.creatures[2];
    victim.segments.resize(1);
    victim.trail.resize(1);
    victim.segments[0].position = Point(205, y);
    field.creatures[1].segments[0].position = Point(200, y);
}

class GameTest : public ::testing::Test
{
  protected:
    GameHarness game;

    // From the title: "Start", then the character line that lies `downs` lines below
    // "Strength" (0 Strength, 1 Speed, 2 Poison).
    StateMain* startGame(int downs)
    {
        game.step();
        game.runFrames(1);
        game.tap(SDLK_RETURN);
        for (int i = 0; i < downs; ++i)
            game.tap(SDLK_DOWN);
        pushKey(SDLK_RETURN, true);
        EXPECT_TRUE(game.runUntilStateChanges(10));
        pushKey(SDLK_RETURN, false);
        return game.stateAs<StateMain>();
    }

    StateMain* startDemo()
    {
        game.step();
        game.runFrames(1);
        game.tap(SDLK_DOWN);
        pushKey(SDLK_RETURN, true);
        EXPECT_TRUE(game.runUntilStateChanges(10));
        pushKey(SDLK_RETURN, false);
        return game.stateAs<StateMain>();
    }
};

TEST_F(GameTest, SpeedCharacterGivesASevenSegmentCreatureThatWaitsThenMovesSixPixels)
{
    StateMain* main = startGame(1);
    ASSERT_NE(nullptr, main);
    EXPECT_EQ(1, ScreenParams::character(main->params));
    EXPECT_FALSE(ScreenParams::demo(main->params));
    ASSERT_EQ(3u, main->playfield.creatures.size());
    Creature& player = main->playfield.creatures[0];
    EXPECT_EQ(7u, player.segments.size());
    EXPECT_EQ(6u, player.speed);

    const Point start = player.segments[0].position;
    game.runFrames(5);
    EXPECT_EQ(start, main->playfield.creatures[0].segments[0].position); // stands still

    pushKey(SDLK_RIGHT, true);
    game.runFrames(2); // the input is seen by the next frame's update
    // Eating on the way may change the speed points; the step is whatever they are now.
    const Point before = main->playfield.creatures[0].segments[0].position;
    const int speed = static_cast<int>(main->playfield.creatures[0].speed);
    game.runFrames(1);
    const Point after = main->playfield.creatures[0].segments[0].position;
    EXPECT_GE(speed, 4);
    if (before.x <= 312) {
        EXPECT_EQ(before.x + speed, after.x);
    }
    EXPECT_EQ(before.y, after.y);
}

TEST_F(GameTest, CharacterSizes)
{
    struct Case {
        int downs;
        size_t segments;
        std::uint32_t speed;
    };
    for (const Case c : {Case{0, 3, 0}, Case{1, 7, 6}, Case{2, 5, 0}}) {
        GameHarness g;
        g.step();
        g.runFrames(1);
        g.tap(SDLK_RETURN);
        for (int i = 0; i < c.downs; ++i)
            g.tap(SDLK_DOWN);
        pushKey(SDLK_RETURN, true);
        ASSERT_TRUE(g.runUntilStateChanges(10)); // no frame of the game has run yet
        auto* main = g.stateAs<StateMain>();
        ASSERT_NE(nullptr, main) << c.downs;
        EXPECT_EQ(c.segments, main->playfield.creatures[0].segments.size()) << c.downs;
        EXPECT_EQ(c.speed, main->playfield.creatures[0].speed) << c.downs;
    }
}

TEST_F(GameTest, LeftAndUpTogetherSteerDiagonally)
{
    StateMain* main = startGame(0);
    ASSERT_NE(nullptr, main);
    pushKey(SDLK_LEFT, true);
    pushKey(SDLK_UP, true);
    game.runFrames(1);
    EXPECT_EQ(Point(-1, -1), main->playfield.creatures[0].velocity);
}

TEST_F(GameTest, StartPausesOncePerPressAndFreezesThePlayfieldOnly)
{
    StateMain* main = startGame(0);
    ASSERT_NE(nullptr, main);
    game.runFrames(3);
    pushKey(SDLK_ESCAPE, true);
    game.runFrames(1);
    EXPECT_TRUE(main->paused);
    const Point c1 = main->playfield.creatures[1].segments[0].position;
    const int seaFrame = main->sea.frame;
    game.runFrames(20); // held: still paused, frozen
    EXPECT_TRUE(main->paused);
    EXPECT_EQ(c1, main->playfield.creatures[1].segments[0].position);
    EXPECT_NE(seaFrame, main->sea.frame); // animations go on

    // The black panel of the pause menu, and its noise border.
    const SDL_Color panel = pixelAt(game.screen(), 150, 180);
    EXPECT_EQ(0, panel.r + panel.g + panel.b);
    pushKey(SDLK_ESCAPE, false);
    game.runFrames(1);
    game.tap(SDLK_ESCAPE);
    EXPECT_FALSE(main->paused);
    EXPECT_EQ(-1, main->pauseChoice);
}

TEST_F(GameTest, QuitToTitleReturnsToAFreshTitleWithTheParams)
{
    StateMain* main = startGame(2);
    ASSERT_NE(nullptr, main);
    game.tap(SDLK_ESCAPE);
    game.tap(SDLK_DOWN); // "Quit to Title"
    EXPECT_EQ(125, main->arrow.position.y);
    pushKey(SDLK_RETURN, true);
    ASSERT_TRUE(game.runUntilStateChanges(5));
    auto* title = game.stateAs<StateTitle>();
    ASSERT_NE(nullptr, title);
    EXPECT_EQ(StateTitle::MODE_MAIN_MENU, title->mode);
    EXPECT_TRUE(title->showSplash);
    ASSERT_EQ(2u, title->params.size());
    EXPECT_EQ(2, ScreenParams::character(title->params));
}

TEST_F(GameTest, PauseArrowWrapsAndQuitGameEndsTheProgram)
{
    StateMain* main = startGame(0);
    ASSERT_NE(nullptr, main);
    game.tap(SDLK_ESCAPE);
    game.tap(SDLK_UP); // "Resume" -> "Quit Game"
    EXPECT_EQ(155, main->arrow.position.y);
    game.tap(SDLK_DOWN); // -> "Resume"
    EXPECT_EQ(95, main->arrow.position.y);
    game.tap(SDLK_UP);
    pushKey(SDLK_RETURN, true);
    EXPECT_FALSE(game.runFrames(10));
    EXPECT_TRUE(main->quit);
}

TEST_F(GameTest, DemoIgnoresDirectionsButPauses)
{
    StateMain* main = startDemo();
    ASSERT_NE(nullptr, main);
    EXPECT_EQ(3, ScreenParams::character(main->params));
    EXPECT_TRUE(ScreenParams::demo(main->params));
    EXPECT_EQ(STEER_HUNT, main->playfield.creatures[0].steerMode);
    // Without its own steering (as after its first division) creature 0 keeps its velocity,
    // and the directions must not change it either.
    main->playfield.creatures[0].steerMode = STEER_MANUAL;
    const Point v = main->playfield.creatures[0].velocity;
    pushKey(SDLK_DOWN, true);
    pushKey(SDLK_RIGHT, true);
    game.runFrames(1);
    EXPECT_EQ(v, main->playfield.creatures[0].velocity);
    pushKey(SDLK_DOWN, false);
    pushKey(SDLK_RIGHT, false);
    game.tap(SDLK_ESCAPE);
    EXPECT_TRUE(main->paused);
}

TEST_F(GameTest, DeathInANormalGameHandsTheScoreToTheGameOverScreen)
{
    StateMain* main = startGame(0);
    ASSERT_NE(nullptr, main);
    Playfield& field = main->playfield;
    lineUpAFatalBite(field, 200);
    field.score.points = 40;
    game.runFrames(1);
    EXPECT_EQ(STATE_GAMEOVER, main->next);
    EXPECT_TRUE(main->change);
    ASSERT_TRUE(game.runUntilStateChanges(2));
    ASSERT_EQ(2u, game.game->state->params.size());
    EXPECT_EQ(40, ScreenParams::score(game.game->state->params));
    EXPECT_EQ(nullptr, game.stateAs<StateMain>());
}

TEST_F(GameTest, DrawsTheScoreLineInOrangeAtTheTopLeft)
{
    StateMain* main = startGame(0);
    ASSERT_NE(nullptr, main);
    game.runFrames(1);
    int orange = 0;
    for (int y = 5; y < 22; ++y) {
        for (int x = 5; x < 100; ++x) {
            const SDL_Color c = pixelAt(game.screen(), x, y);
            orange += (c.r > 240 && c.g > 120 && c.g < 136 && c.b < 8);
        }
    }
    EXPECT_GT(orange, 50);
}

// More creatures than a demo allows: still one-segment ones, far enough apart not to bite each
// other, with the plague and mutations held off.
void crowd(Playfield& field)
{
    field.plagueLimit = 1000;
    field.mutationLimit = 1000;
    for (int i = 0; field.creatures.size() <= StateMain::kDemoMaxCreatures; ++i) {
        field.creatures.emplace_back(10 + (i % 10) * 30, 190 + (i / 10) * 20);
    }
}

TEST_F(GameTest, ACrowdedDemoStartsAfresh)
{
    StateMain* main = startDemo();
    ASSERT_NE(nullptr, main);
    Playfield& field = main->playfield;
    crowd(field);
    game.runFrames(1);
    EXPECT_EQ(3u, field.creatures.size());
    EXPECT_EQ(6u, field.plagueLimit);
    EXPECT_EQ(0u, field.score.points);
    EXPECT_TRUE(ScreenParams::demo(main->params)); // still the demo
}

TEST_F(GameTest, ACrowdedNormalGameIsNotRestarted)
{
    StateMain* main = startGame(0);
    ASSERT_NE(nullptr, main);
    Playfield& field = main->playfield;
    crowd(field);
    const std::size_t count = field.creatures.size();
    game.runFrames(1);
    EXPECT_EQ(count, field.creatures.size());
}

TEST_F(GameTest, ACrowdedNormalGameThatEndsKeepsItsLastFieldOnScreen)
{
    // The game-over screen takes this last frame as its background: it must show the field the
    // game ended on, not a fresh one, however crowded that field was.
    StateMain* main = startGame(0);
    ASSERT_NE(nullptr, main);
    Playfield& field = main->playfield;
    crowd(field);
    field.creatures.emplace_back(280, 60); // still crowded once the victim is gone
    lineUpAFatalBite(field, 100);          // away from the crowd
    field.score.points = 40;
    const std::size_t count = field.creatures.size();
    game.runFrames(1);
    EXPECT_EQ(STATE_GAMEOVER, main->next);
    EXPECT_EQ(count - 1, field.creatures.size()) << "the field started afresh";
    EXPECT_GE(field.score.points, 40u);
    EXPECT_EQ(40, ScreenParams::score(main->params));
}

TEST_F(GameTest, ADemoWhereNothingIsEatenStartsAfresh)
{
    StateMain* main = startDemo();
    ASSERT_NE(nullptr, main);
    Playfield& field = main->playfield;
    // Two still creatures far apart and far from the food: nothing can happen.
    field.creatures.erase(field.creatures.begin() + 2, field.creatures.end());
    for (Creature& c : field.creatures) {
        c.segments.resize(1);
        c.trail.resize(1);
        c.setType(TYPE_UNSET);
        c.steerMode = STEER_MANUAL;
        c.velocity = Point(0, 0);
    }
    field.creatures[0].segments[0].position = Point(5, 5);
    field.creatures[1].segments[0].position = Point(300, 220);
    field.pickup->position = Point(100, 200);
    game.runFrames(StateMain::kDemoMaxQuietFrames - 5);
    EXPECT_EQ(2u, field.creatures.size());
    game.runFrames(10);
    EXPECT_EQ(3u, field.creatures.size());
}

} // namespace
