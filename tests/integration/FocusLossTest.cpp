// Leaving the window: a game opens its pause menu, a demo plays on.
#include "input/ControlsFeed.h"
#include "screens/StateMain.h"
#include "support/GameHarness.h"

#include <gtest/gtest.h>
#include <vector>

using testsupport::GameHarness;
using testsupport::pushActive;
using testsupport::pushKey;

namespace
{

// From the title: "Start" and "Strength", or "Demo"; a few frames of the game.
StateMain* start(GameHarness& game, bool demo)
{
    game.step();
    game.runFrames(1);
    game.tap(demo ? SDLK_DOWN : SDLK_RETURN);
    pushKey(SDLK_RETURN, true);
    EXPECT_TRUE(game.runUntilStateChanges(10));
    pushKey(SDLK_RETURN, false);
    game.runFrames(3);
    return game.stateAs<StateMain>();
}

TEST(FocusLossTest, LeavingTheWindowInAGameOpensThePauseMenuAsStartWould)
{
    const struct {
        const char* name;
        Uint8 state;
        bool pauses;
    } cases[] = {
        {"another window took the keyboard", SDL_APPINPUTFOCUS, true},
        {"minimised", SDL_APPACTIVE, true},
        {"the mouse left the window", SDL_APPMOUSEFOCUS, false},
    };
    for (const auto& c : cases) {
        GameHarness game;
        StateMain* main = start(game, false);
        ASSERT_NE(nullptr, main) << c.name;
        ASSERT_EQ(0, main->params[1].intValue);
        pushActive(c.state, false);
        game.runFrames(1);
        EXPECT_EQ(c.pauses, main->paused) << c.name;
        EXPECT_EQ(-1, main->pauseChoice) << c.name;
    }
}

TEST(FocusLossTest, ASecondLossKeepsTheMenuOpenAndStartStillClosesIt)
{
    GameHarness game;
    StateMain* main = start(game, false);
    ASSERT_NE(nullptr, main);
    pushActive(SDL_APPINPUTFOCUS, false);
    game.runFrames(1);
    ASSERT_TRUE(main->paused);
    pushActive(SDL_APPINPUTFOCUS, true);
    pushActive(SDL_APPINPUTFOCUS, false);
    game.runFrames(2);
    EXPECT_TRUE(main->paused);
    game.tap(SDLK_ESCAPE);
    EXPECT_FALSE(main->paused);
}

// The window goes away in the very frame the player resumes the game, by Start or by "Resume":
// the game stays paused.
TEST(FocusLossTest, ALossWithTheResumingPressKeepsTheGamePaused)
{
    const struct {
        const char* name;
        SDLKey key;
    } cases[] = {{"Start", SDLK_ESCAPE}, {"Resume", SDLK_RETURN}};
    for (const auto& c : cases) {
        GameHarness game;
        StateMain* main = start(game, false);
        ASSERT_NE(nullptr, main) << c.name;
        game.tap(SDLK_ESCAPE);
        ASSERT_TRUE(main->paused) << c.name;
        pushKey(c.key, true);
        pushKey(c.key, false);
        pushActive(SDL_APPINPUTFOCUS, false);
        game.runFrames(3);
        EXPECT_TRUE(main->paused) << c.name;
        EXPECT_EQ(-1, main->pauseChoice) << c.name;
    }
}

// The window goes away while the game acts on "Resume" (after the frame's buttons were read, so
// the choice's reset drains the loss): the next frame pauses the game again.
TEST(FocusLossTest, ALossDrainedWhileResumingPausesTheGameAgain)
{
    // Sees the window go away just as the player's "Resume" is read.
    struct LossWithB final : ControlsFeed {
        std::uint32_t afterUpdate(std::uint32_t held, bool) override
        {
            if (held & (1u << Controls::B)) {
                pushActive(SDL_APPINPUTFOCUS, false);
            }
            return held;
        }
    } feed;
    GameHarness game;
    StateMain* main = start(game, false);
    ASSERT_NE(nullptr, main);
    game.tap(SDLK_ESCAPE);
    ASSERT_TRUE(main->paused);
    main->controls.feed = &feed;
    game.tap(SDLK_RETURN);
    game.runFrames(2);
    EXPECT_TRUE(main->paused);
    main->controls.feed = nullptr;
}

// What counts is where the window ends up: a loss that a gain of the same kind undoes before the
// game reads its buttons leaves it running (some SDL releases send such pairs whenever the video
// mode is set), whether the game's update or a reset drained them.
TEST(FocusLossTest, ALossUndoneByItsGainLeavesTheGameRunning)
{
    struct Active {
        Uint8 state;
        bool gain;
    };
    const Uint8 keyboard = SDL_APPINPUTFOCUS;
    const Uint8 mouse = SDL_APPMOUSEFOCUS;
    const struct {
        const char* name;
        std::vector<Active> events;
        bool pauses;
    } cases[] = {
        {"lost and regained", {{keyboard, false}, {keyboard, true}}, false},
        {"the video mode set",
         {{mouse, false},
          {keyboard, false},
          {mouse, true},
          {keyboard, true},
          {mouse, false},
          {keyboard, false},
          {mouse, true},
          {keyboard, true}},
         false},
        {"only the mouse came back", {{keyboard, false}, {mouse, true}}, true},
        {"restored, the keyboard elsewhere",
         {{SDL_APPINPUTFOCUS | SDL_APPACTIVE, false}, {SDL_APPACTIVE, true}},
         true},
        {"regained, then lost again", {{keyboard, false}, {keyboard, true}, {keyboard, false}}, true},
    };
    for (const auto& c : cases) {
        GameHarness game;
        StateMain* main = start(game, false);
        ASSERT_NE(nullptr, main) << c.name;
        for (const Active& a : c.events) {
            pushActive(a.state, a.gain);
        }
        game.runFrames(2);
        EXPECT_EQ(c.pauses, main->paused) << c.name;
    }
}

TEST(FocusLossTest, ALossAndItsGainDrainedWhileResumingLeaveTheGameRunning)
{
    struct LossAndGainWithB final : ControlsFeed {
        std::uint32_t afterUpdate(std::uint32_t held, bool) override
        {
            if (held & (1u << Controls::B)) {
                pushActive(SDL_APPINPUTFOCUS, false);
                pushActive(SDL_APPINPUTFOCUS, true);
            }
            return held;
        }
    } feed;
    GameHarness game;
    StateMain* main = start(game, false);
    ASSERT_NE(nullptr, main);
    game.tap(SDLK_ESCAPE);
    ASSERT_TRUE(main->paused);
    main->controls.feed = &feed;
    game.tap(SDLK_RETURN);
    game.runFrames(2);
    EXPECT_FALSE(main->paused);
    main->controls.feed = nullptr;
}

TEST(FocusLossTest, ADemoPlaysOnWhenTheWindowIsLeft)
{
    GameHarness game;
    StateMain* main = start(game, true);
    ASSERT_NE(nullptr, main);
    ASSERT_EQ(1, main->params[1].intValue);
    pushActive(SDL_APPINPUTFOCUS | SDL_APPACTIVE, false);
    game.runFrames(2);
    EXPECT_FALSE(main->paused);
}

} // namespace
