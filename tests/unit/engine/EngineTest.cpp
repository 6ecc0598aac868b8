/*
 * Drives Engine::runFrame one pass at a time with a ManualClock installed through ClockScope, so
 * frame timing depends on advancing the clock, not on real waiting. RecordingState logs each
 * enter, leave, update, input and draw into a shared Journal, with the tick at each update and the
 * params seen at each enter. TestEngine's switchState replaces the current state with a recording
 * one named after the requested id. makeEngine gives a frame timer with count and reload 1 and
 * lastTick at the clock's current time, so elapsed time alone decides the first frame. Other tests
 * cover constructor defaults, state changes and their params, quit and close requests, the state
 * factory and StateParam.
 */
#include "engine/Engine.h"

#include "app/SnakeGame.h"
#include "app/StateFactory.h"
#include "core/base/Clock.h"
#include "screens/StateCredits.h"
#include "screens/StateGameover.h"
#include "screens/StateMain.h"
#include "screens/StateTitle.h"
#include "support/SdlEnvironment.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// What the recording states saw, in order.
struct Journal {
    std::vector<std::string> events;
    // Ticks read from the current clock at each update, used to check the spacing of frames.
    std::vector<std::uint32_t> frameStarts;
    // One entry per enter, listing the intValue of each param the state held at that moment.
    std::vector<std::vector<int>> paramsAtEnter;
};

class RecordingState : public BaseState
{
  public:
    // Keeps a reference, so the Journal must outlive the state.
    RecordingState(Journal& j, std::string n) : journal(j), name(std::move(n)) {}
    void enter() override
    {
        journal.events.push_back(name + ".enter");
        std::vector<int> seen;
        for (const StateParam& p : params)
            seen.push_back(p.intValue);
        journal.paramsAtEnter.push_back(seen);
        // Raises a change from inside enter so a test can check that the engine discards it.
        if (changeInEnter) {
            next = STATE_TITLE;
            change = true;
        }
    }
    void leave() override
    {
        journal.events.push_back(name + ".leave");
        params.push_back(StateParam()); // edits made in leave() are not carried
        quit = true;                    // nor do requests raised here have any effect
    }
    void update() override
    {
        journal.frameStarts.push_back(Clock::current().ticks());
        journal.events.push_back(name + ".update");
    }
    void handleInput() override { journal.events.push_back(name + ".input"); }
    void draw(SDL_Surface*) override { journal.events.push_back(name + ".draw"); }

    Journal& journal;
    std::string name;
    bool changeInEnter = false;
};

class TestEngine : public Engine
{
  public:
    explicit TestEngine(Journal& j) : journal(j) {}
    void switchState() override
    {
        // next is read before reset destroys the old state. The id becomes the name, which is why
        // asking for STATE_MAIN yields "s3" below.
        const int id = state->next;
        state.reset();
        auto s = std::make_unique<RecordingState>(journal, "s" + std::to_string(id));
        // The flag is copied at creation, so it only affects the state made by this switch.
        s->changeInEnter = changeInNextEnter;
        state = std::move(s);
    }
    Journal& journal;
    bool changeInNextEnter = false;
};

class EngineTest : public ::testing::Test
{
  protected:
    testsupport::SdlVideo sdl;
    ManualClock clock{10000};
    // Declared after clock because it takes it. While the scope lives, Clock::current, which
    // update reads, is this clock.
    ClockScope scope{clock};
    Journal journal;

    // An engine whose current state is a recording state named "s0" that has run its enter.
    std::unique_ptr<TestEngine> makeEngine()
    {
        auto engine = std::make_unique<TestEngine>(journal);
        engine->screen = sdl.screen;
        engine->frameTimer.count = 1;
        engine->frameTimer.reload = 1;
        // Elapsed time is measured from the clock's current reading, so it starts at zero.
        engine->frameTimer.lastTick = clock.now;
        engine->state = std::make_unique<RecordingState>(journal, "s0");
        // A new state starts with change set (see the plain-state test), which would switch on the
        // first frame; clearing it lets frames run.
        engine->state->change = false;
        return engine;
    }
};

TEST_F(EngineTest, ConstructorsSetTheDefaults)
{
    Engine plain;
    EXPECT_EQ("Default SDL Application", plain.caption);
    EXPECT_EQ(320, plain.width);
    EXPECT_EQ(240, plain.height);
    EXPECT_EQ(FPS30, plain.frameTimer.unit);
    // FPS30 gives an interval of 1000/30 ms, 33.333332 as a float; FPS15 gives 66.666664.
    EXPECT_FLOAT_EQ(33.333332f, plain.frameTimer.interval);
    EXPECT_FALSE(plain.returnToMenu);
    EXPECT_EQ(nullptr, plain.state);

    SnakeGame game("Helixir", 320, 240, FPS15);
    EXPECT_EQ("Helixir", game.caption);
    EXPECT_FLOAT_EQ(66.666664f, game.frameTimer.interval);
}

TEST_F(EngineTest, FrameRunsOnlyAfterMoreThanOneIntervalInOrder)
{
    auto engine = makeEngine();
    clock.advance(33); // 33 < 33.33: no frame, one 1 ms sleep
    EXPECT_TRUE(engine->runFrame());
    EXPECT_TRUE(journal.events.empty());
    // delayed counts the sleeps the engine asked of the manual clock.
    EXPECT_EQ(1u, clock.delayed);

    // Runs the loop until the first frame.
    while (journal.events.empty())
        ASSERT_TRUE(engine->runFrame());
    // A frame runs update, then input, then draw.
    EXPECT_EQ((std::vector<std::string>{"s0.update", "s0.input", "s0.draw"}), journal.events);
    EXPECT_EQ(1, engine->frameTimer.count);
}

TEST_F(EngineTest, ConsecutiveFramesStartAtLeast34MsApart)
{
    auto engine = makeEngine();
    while (journal.frameStarts.size() < 50)
        ASSERT_TRUE(engine->runFrame());
    for (size_t i = 1; i < journal.frameStarts.size(); ++i) {
        // Frames run only after more than 33.33 ms, so with whole-millisecond ticks 34 ms is the
        // smallest gap.
        EXPECT_GE(journal.frameStarts[i] - journal.frameStarts[i - 1], 34u) << "frame " << i;
    }
}

TEST_F(EngineTest, ChangeHandsOverParamsInOrderAndRunsNoFrame)
{
    auto engine = makeEngine();
    engine->state->params = {StateParam(), StateParam()};
    engine->state->params[0].intValue = 7;
    engine->state->params[1].intValue = 9;
    engine->state->next = STATE_MAIN;
    engine->state->change = true;
    // There is enough time for a frame, yet the change is handled instead, and no update follows
    // the enter.
    clock.advance(100);

    EXPECT_TRUE(engine->runFrame());
    // leave runs on the old state before the new one enters.
    EXPECT_EQ((std::vector<std::string>{"s0.leave", "s3.enter"}), journal.events);
    EXPECT_EQ((std::vector<int>{7, 9}), journal.paramsAtEnter.back());
    // The new state's change and quit are both clear, even though leave set quit on the old one.
    EXPECT_FALSE(engine->state->change);
    EXPECT_FALSE(engine->state->quit);
    // Still two: the param that leave appended to the old state was not carried over.
    ASSERT_EQ(2u, engine->carriedParams.size());
    EXPECT_EQ(9, engine->carriedParams[1].intValue);
}

TEST_F(EngineTest, EmptyParamsGiveTheNewStateAnEmptyList)
{
    auto engine = makeEngine();
    // A stale list from an earlier change must not reach a state that was given no params.
    engine->carriedParams = {StateParam()}; // left over from an earlier change
    engine->state->next = STATE_CREDITS;
    engine->state->change = true;
    engine->runFrame();
    EXPECT_TRUE(journal.paramsAtEnter.back().empty());
    EXPECT_TRUE(engine->state->params.empty());
}

TEST_F(EngineTest, QuitWinsOverChange)
{
    auto engine = makeEngine();
    engine->state->quit = true;
    engine->state->change = true;
    // With both set, runFrame returns false before any leave or switch.
    EXPECT_FALSE(engine->runFrame());
    EXPECT_TRUE(journal.events.empty()); // not left, not switched
}

TEST_F(EngineTest, ChangeRaisedInsideEnterIsCancelled)
{
    auto engine = makeEngine();
    // The state created by this switch sets change again in its own enter.
    engine->changeInNextEnter = true;
    engine->state->next = STATE_MAIN;
    engine->state->change = true;
    engine->runFrame();
    EXPECT_FALSE(engine->state->change);
    engine->changeInNextEnter = false;
    clock.advance(100);
    // The log shows the cancelled change caused no second leave or enter.
    engine->runFrame(); // a frame of the same state, no second change
    EXPECT_EQ((std::vector<std::string>{"s0.leave", "s3.enter", "s3.update", "s3.input", "s3.draw"}),
              journal.events);
}

TEST_F(EngineTest, CloseRequestEndsTheLoop)
{
    auto engine = makeEngine();
    engine->state->controls.closeRequested = true;
    // A close request in the state's controls ends the loop just as quit does.
    EXPECT_FALSE(engine->runFrame());
}

TEST_F(EngineTest, FactoryRefusesIdsThatNameNoStateByQuitting)
{
    // Ids that name no screen. The state stays non-null with quit set, so this runFrame still
    // returns true and the next one ends the loop.
    for (int id : {0, 2, 6, -1, 1000}) {
        SnakeGame game("Helixir", 320, 240, FPS30);
        game.screen = sdl.screen;
        game.state = std::make_unique<BaseState>();
        game.state->next = id;
        game.state->change = true;
        EXPECT_TRUE(game.runFrame()) << id;
        ASSERT_NE(nullptr, game.state) << id;
        EXPECT_TRUE(game.state->quit) << id;
        EXPECT_FALSE(game.runFrame()) << id;
    }
}

TEST_F(EngineTest, FactoryCreatesTheScreenOfEveryId)
{
    // TTF_Init comes before the factory calls, and TTF_Quit after the states they created are
    // destroyed.
    TTF_Init();
    EXPECT_NE(nullptr, dynamic_cast<StateTitle*>(createState(STATE_TITLE).get()));
    EXPECT_NE(nullptr, dynamic_cast<StateMain*>(createState(STATE_MAIN).get()));
    EXPECT_NE(nullptr, dynamic_cast<StateCredits*>(createState(STATE_CREDITS).get()));
    EXPECT_NE(nullptr, dynamic_cast<StateGameover*>(createState(STATE_GAMEOVER).get()));
    // createState returns null for ids that name no screen.
    for (int id : {0, 2, 6, -1}) {
        EXPECT_EQ(nullptr, createState(id)) << id;
    }
    TTF_Quit();
}

TEST_F(EngineTest, PlainStateQuitsOnLAndRAndStartTogether)
{
    BaseState plain;
    // A plain BaseState starts with next STATE_NONE and change set.
    EXPECT_EQ(STATE_NONE, plain.next);
    EXPECT_TRUE(plain.change);
    testsupport::pushKey(SDLK_q, true);
    testsupport::pushKey(SDLK_e, true);
    plain.handleInput();
    // Two of the three keys give no quit; the third, pressed in a later pass, does, so the earlier
    // keys stay held between handleInput calls.
    EXPECT_FALSE(plain.quit);
    testsupport::pushKey(SDLK_ESCAPE, true);
    plain.handleInput();
    EXPECT_TRUE(plain.quit);
}

TEST(StateParamTest, DefaultsAndCopy)
{
    StateParam p;
    EXPECT_EQ(0, p.intValue);
    EXPECT_EQ(0.0f, p.floatValue);
    // A default StateParam has the text "NONE", not an empty string.
    EXPECT_EQ("NONE", p.text);
    p.intValue = -3;
    p.floatValue = 1.5f;
    p.text = "x";
    StateParam copy = p;
    EXPECT_EQ(-3, copy.intValue);
    EXPECT_EQ(1.5f, copy.floatValue);
    EXPECT_EQ("x", copy.text);
    // Assigning a default StateParam resets every field.
    copy = StateParam();
    EXPECT_EQ(0, copy.intValue);
    EXPECT_EQ(0.0f, copy.floatValue);
    EXPECT_EQ("NONE", copy.text);
}

} // namespace
