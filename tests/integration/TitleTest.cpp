/*
 * Drives the title screen through a game harness whose manual clock counts the splash's wait
 * instead of sleeping, so five seconds pass in one frame. Each test takes a first step to swap in
 * the title, then feeds presses and releases through the event queue and checks the arrow's y
 * position, the menu mode, and the next, change, quit and params fields the title leaves for the
 * game loop. ScriptedClock hooks that same wait to push events in the middle of the splash, and
 * the last test reads pixels of the drawn frame.
 */
#include "screens/ScreenParams.h"
#include "screens/StateTitle.h"
#include "support/GameHarness.h"
#include "support/Keys.h"

#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace testsupport::keys;
using testsupport::GameHarness;
using testsupport::pushKey;

namespace
{

// Keys of the game's buttons on a desktop keyboard.

class TitleTest : public ::testing::Test
{
  protected:
    // A fresh harness per test; the choice table below builds one per case, since each confirmed
    // choice ends its title.
    GameHarness game;

    // The first call of the frame function replaces the plain state by the title.
    StateTitle* enterTitle()
    {
        // stateAs yields null when the current state is not a StateTitle; the EXPECT records that,
        // and callers assert on it before use.
        game.step();
        StateTitle* title = game.stateAs<StateTitle>();
        EXPECT_NE(nullptr, title);
        return title;
    }
};

TEST_F(TitleTest, StartsWithTheSplashForFiveSecondsThenTheMenu)
{
    StateTitle* title = enterTitle();
    ASSERT_NE(nullptr, title);
    EXPECT_TRUE(title->showSplash);
    EXPECT_EQ(2u, title->params.size());
    const std::uint64_t delayedBefore = game.clock.delayed;
    game.runFrames(1);
    EXPECT_FALSE(title->showSplash);
    // The splash frame alone adds at least 5000 ms to the clock's delayed total.
    EXPECT_GE(game.clock.delayed - delayedBefore, 5000u);
    EXPECT_EQ(StateTitle::MODE_MAIN_MENU, title->mode);
    // Main menu lines sit 30 px apart from y 80: "Start" 80, then 110, 140, "Credits" 170, "Quit"
    // 200.
    EXPECT_EQ(80, title->arrow.position.y);
    EXPECT_EQ(5u, title->menu.items.size());
}

TEST_F(TitleTest, ArrowWrapsInTheMainMenu)
{
    StateTitle* title = enterTitle();
    game.runFrames(1);
    game.tap(kUp);
    // Up from the first line wraps to the last, 80 to 200; two downs from 80 reach 140.
    EXPECT_EQ(200, title->arrow.position.y); // "Start" -> "Quit"
    game.tap(kDown);
    EXPECT_EQ(80, title->arrow.position.y); // "Quit" -> "Start"
    game.tap(kDown);
    game.tap(kDown);
    EXPECT_EQ(140, title->arrow.position.y);
}

TEST_F(TitleTest, HoldingDownMovesOneLine)
{
    StateTitle* title = enterTitle();
    game.runFrames(1);
    pushKey(kDown, true);
    // Five frames held still move the arrow one line, 80 to 110, so the move comes from the press
    // and not from the key staying down.
    game.runFrames(5);
    EXPECT_EQ(110, title->arrow.position.y);
    pushKey(kDown, false);
    game.runFrames(1);
    EXPECT_EQ(110, title->arrow.position.y);
}

// What `xdotool key` sends: each press and its release arrive together between two frames.
TEST_F(TitleTest, QuickTapsBetweenFramesEachMoveTheArrow)
{
    StateTitle* title = enterTitle();
    game.runFrames(1);
    // Press and release reach the same frame yet each pair still counts once: 80 + 3 × 30 = 170.
    for (int tap = 0; tap < 3; ++tap) {
        pushKey(kDown, true);
        pushKey(kDown, false);
        game.runFrames(1);
    }
    EXPECT_EQ(170, title->arrow.position.y); // "Credits"
    game.runFrames(3);
    EXPECT_EQ(170, title->arrow.position.y);
}

TEST_F(TitleTest, UpAndConfirmInOneFrameMoveTheArrowOnly)
{
    StateTitle* title = enterTitle();
    game.runFrames(1);
    pushKey(kUp, true);
    pushKey(kConfirm, true);
    game.runFrames(3);
    // Up is handled and the confirm in the same frame is not: the arrow reaches "Quit" but quit
    // stays false.
    EXPECT_EQ(200, title->arrow.position.y);
    EXPECT_EQ(StateTitle::MODE_MAIN_MENU, title->mode);
    EXPECT_FALSE(title->quit);
}

TEST_F(TitleTest, StartThenSpeedReachesTheGameWithCharacterOneAndNoDemo)
{
    StateTitle* title = enterTitle();
    game.runFrames(1);
    game.tap(kConfirm); // "Start"
    game.runFrames(1);
    EXPECT_EQ(StateTitle::MODE_SELECTION, title->mode);
    ASSERT_EQ(5u, title->menu.items.size());
    EXPECT_EQ("Choose Your Helixir", title->menu.items[0].text);
    // The arrow starts on the first selectable line, at 80, not on the heading that is the menu's
    // first item.
    EXPECT_EQ(80, title->arrow.position.y); // on "Strength"
    game.tap(kDown);                        // "Speed"
    pushKey(kConfirm, true);
    ASSERT_TRUE(game.runUntilStateChanges(10));
    ASSERT_EQ(2u, game.game->state->params.size());
    // "Speed", the second line, gives character 1 in the two params, with demo off.
    EXPECT_EQ(1, ScreenParams::character(game.game->state->params));
    EXPECT_FALSE(ScreenParams::demo(game.game->state->params));
}

TEST_F(TitleTest, SelectionArrowWrapsOverFourLinesAndBackReturns)
{
    StateTitle* title = enterTitle();
    game.runFrames(1);
    game.tap(kConfirm);
    game.runFrames(1);
    game.tap(kUp);
    // The selection has four lines, 80 to 170, so Up from 80 wraps to "Back" at 170.
    EXPECT_EQ(170, title->arrow.position.y); // "Strength" -> "Back"
    game.tap(kDown);
    EXPECT_EQ(80, title->arrow.position.y);
    game.tap(kUp);
    pushKey(kConfirm, true); // "Back", held
    // Held for three frames, the confirm on "Back" acts once: the main menu returns with the arrow
    // at 80.
    game.runFrames(3);
    EXPECT_EQ(StateTitle::MODE_MAIN_MENU, title->mode);
    EXPECT_EQ(80, title->arrow.position.y);
    EXPECT_EQ("Start", title->menu.items[0].text);
    EXPECT_EQ(StateTitle::MODE_MAIN_MENU, title->mode); // the held press did not reopen it
}

TEST_F(TitleTest, StartOnQuitOpensSelectionWithTheArrowBelowItsLines)
{
    StateTitle* title = enterTitle();
    game.runFrames(1);
    game.tap(kUp); // "Quit"
    game.tap(kStart);
    game.runFrames(1);
    EXPECT_EQ(StateTitle::MODE_SELECTION, title->mode);
    // The Start key on "Quit" opens the selection with the arrow left at 200, below its lines; Up
    // then Down lands back there and a confirm there changes nothing.
    EXPECT_EQ(200, title->arrow.position.y);
    game.tap(kUp);
    game.tap(kDown);
    game.tap(kConfirm);
    EXPECT_EQ(200, title->arrow.position.y);
    EXPECT_FALSE(title->change);
    game.tap(kBack);
    EXPECT_EQ(StateTitle::MODE_MAIN_MENU, title->mode);
    EXPECT_EQ(80, title->arrow.position.y);
}

TEST_F(TitleTest, MenuChoicesLeadToTheirStates)
{
    struct Case {
        int downs;
        int next;
        size_t params;
        bool quits;
    };
    // Downs counted from "Start": one is the demo line (STATE_MAIN, character 3, demo on), two
    // game over with a single param, three credits, four sets quit and not change.
    for (const Case c : {Case{1, STATE_MAIN, 2, false}, Case{2, STATE_GAMEOVER, 1, false},
                         Case{3, STATE_CREDITS, 2, false}, Case{4, STATE_NONE, 2, true}}) {
        GameHarness g;
        g.step();
        auto* title = g.stateAs<StateTitle>();
        ASSERT_NE(nullptr, title);
        g.runFrames(1);
        for (int i = 0; i < c.downs; ++i)
            g.tap(kDown);
        g.tap(kConfirm);
        EXPECT_EQ(c.next, title->next) << c.downs;
        EXPECT_EQ(c.quits, title->quit) << c.downs;
        EXPECT_EQ(!c.quits, title->change) << c.downs;
        EXPECT_EQ(c.params, title->params.size()) << c.downs;
        if (c.next == STATE_MAIN) {
            EXPECT_EQ(3, ScreenParams::character(title->params));
            EXPECT_TRUE(ScreenParams::demo(title->params));
        }
    }
}

TEST_F(TitleTest, EveryVisitShowsTheSplashAgain)
{
    StateTitle* title = enterTitle();
    game.runFrames(1);
    // Asking the title for itself makes the next step build a new title, which shows the splash
    // again.
    title->next = STATE_TITLE;
    title->change = true;
    game.step();
    StateTitle* again = game.stateAs<StateTitle>();
    ASSERT_NE(nullptr, again);
    EXPECT_TRUE(again->showSplash);
    const std::uint64_t before = game.clock.delayed;
    game.runFrames(1);
    EXPECT_GE(game.clock.delayed - before, 5000u);
}

// The harness's clock, with things that happen at given times while the game waits on it.
class ScriptedClock final : public Clock
{
  public:
    // Keeps the harness clock by reference; ticks and seconds pass straight through to it.
    explicit ScriptedClock(ManualClock& clock) : base(clock) {}
    std::uint32_t ticks() override { return base.ticks(); }
    long seconds() override { return base.seconds(); }
    void delay(std::uint32_t ms) override
    {
        base.delay(ms);
        // After each wait, runs every entry whose time has come, front first; an entry added later
        // with an earlier time waits behind those before it.
        while (!script.empty() && script.front().first <= base.now) {
            script.front().second();
            script.erase(script.begin());
        }
    }
    // Runs what at the time `after` ms from now (in the order added).
    void at(std::uint32_t after, std::function<void()> what) { script.emplace_back(base.now + after, what); }

    ManualClock& base;
    std::vector<std::pair<std::uint32_t, std::function<void()>>> script;
};

TEST_F(TitleTest, KeysPressedDuringTheSplashWaitForTheMenu)
{
    StateTitle* title = enterTitle();
    ScriptedClock clock(game.clock);
    ClockScope useScript(clock);
    // Down is pressed 1000 ms into the splash and held: the arrow stays at 80 during the splash
    // frame and moves to 110 on the frame after.
    clock.at(1000, [] { pushKey(kDown, true); });
    const std::uint32_t before = game.clock.now;
    game.runFrames(1); // the splash
    EXPECT_GE(game.clock.now - before, 5000u) << "the splash keeps its five seconds";
    EXPECT_EQ(80, title->arrow.position.y);
    game.runFrames(1);
    EXPECT_EQ(110, title->arrow.position.y) << "Down, pressed during the splash, moves the arrow";
    pushKey(kDown, false);
}

TEST_F(TitleTest, ACloseRequestDuringTheSplashEndsTheGameAtOnce)
{
    enterTitle();
    ScriptedClock clock(game.clock);
    ClockScope useScript(clock);
    // The close request comes at 1500 ms; the splash frame must end within 1600 ms, and the next
    // step returns false.
    clock.at(1500, [] { testsupport::pushQuit(); });
    const std::uint32_t before = game.clock.now;
    EXPECT_TRUE(game.runFrames(1)); // the frame that shows the splash
    EXPECT_LE(game.clock.now - before, 1600u) << "the splash went on waiting after the close request";
    EXPECT_FALSE(game.step()) << "the next call ends the game";
}

TEST_F(TitleTest, DrawsTheTitlePictureMenuAndArrow)
{
    enterTitle();
    game.runFrames(2);
    // The menu's white text lies on the dark title picture at x 50, y 80.
    int white = 0;
    // A 60 × 25 box of 1500 pixels at the first menu line; more than 40 near-white pixels count as
    // drawn text.
    for (int y = 80; y < 105; ++y) {
        for (int x = 50; x < 110; ++x) {
            const SDL_Color c = testsupport::pixelAt(game.screen(), x, y);
            white += (c.r > 240 && c.g > 240 && c.b > 240);
        }
    }
    EXPECT_GT(white, 40);
}

} // namespace
