// The game in process (SDL's dummy drivers, the manual clock, pushed keys) with its world link, as
// a play run makes it, against the stand-in table.
#include "app/GameRecorder.h"
#include "app/WorldWatcher.h"
#include "screens/ScreenParams.h"
#include "screens/StateGameover.h"
#include "screens/StateMain.h"
#include "screens/StateTitle.h"
#include "support/GameHarness.h"
#include "support/TempDir.h"
#include "world/WorldOutbox.h"
#include "world/WorldStandIn.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using testsupport::GameHarness;
using testsupport::pushKey;
using testsupport::WorldStandIn;

namespace
{

namespace fs = std::filesystem;

template <typename Condition> bool eventually(Condition condition)
{
    for (int i = 0; i < 30000 && !condition(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

// A play run: the game, its recorder, and the world link when a table is set.
class PlayRun
{
  public:
    explicit PlayRun(const std::string& world)
    {
        game.game->watcher = &recorder;
        game.game->settings.settings.world = world;
        WorldClient::Options options;
        options.statusDelaysMs = {1, 1, 1};
        // Longer than the test may take: a frame that waited for the table would never come.
        options.timeoutMs = 600000;
        options.say = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex);
            said += line + "\n";
        };
        link = WorldLink::forGame(*game.game, recorder, options);
    }
    ~PlayRun() { link.reset(); }

    // From the title: "Start", then Speed; the game is under way.
    void startAGame()
    {
        game.runFrames(1);
        game.tap(SDLK_RETURN);
        game.tap(SDLK_DOWN);
        pushKey(SDLK_RETURN, true);
        ASSERT_TRUE(game.runUntilStateChanges(10));
        pushKey(SDLK_RETURN, false);
        ASSERT_NE(nullptr, game.stateAs<StateMain>());
        game.runFrames(30);
    }

    // The game ends with the score as the game ends one: the score handed on, then state 5.
    StateGameover* endWith(int score)
    {
        StateMain* main = game.stateAs<StateMain>();
        EXPECT_NE(nullptr, main);
        ScreenParams::setScore(main->params, score);
        main->next = STATE_GAMEOVER;
        main->change = true;
        game.step();
        return game.stateAs<StateGameover>();
    }

    // Name entry: the letter on offer taken four times ("AAA").
    void enterAName()
    {
        for (int i = 0; i < 4; ++i) {
            game.tap(SDLK_RETURN);
        }
        ASSERT_FALSE(game.stateAs<StateGameover>()->entering);
    }

    std::vector<std::string> outbox() const
    {
        std::vector<std::string> names;
        if (fs::exists(WorldOutbox::kFolder)) {
            for (const auto& entry : fs::directory_iterator(WorldOutbox::kFolder)) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    std::string told()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return said;
    }

    GameHarness game;
    GameRecorder recorder{game.clock};
    ClockScope useRecorder{recorder.clock};
    std::unique_ptr<WorldLink> link;
    std::mutex mutex;
    std::string said;
};

std::string fileBytes(const std::string& path)
{
    return testsupport::readBytes(path);
}

TEST(WorldGameTest, AGameOverSendsItsReplayWithTheNameTheKeyAndItsTicket)
{
    WorldStandIn table;
    PlayRun run(table.url);
    ASSERT_NE(nullptr, run.link);
    run.startAGame();
    ASSERT_TRUE(eventually([&] { return table.tickets() == 1; }));
    StateGameover* over = run.endWith(999999);
    ASSERT_NE(nullptr, over);
    ASSERT_TRUE(over->entering);
    run.enterAName();
    ASSERT_TRUE(eventually([&] { return table.takenSubmissions().size() == 1; }));
    const WorldStandIn::Submission sent = table.takenSubmissions()[0];
    EXPECT_EQ("AAA", sent.name);
    EXPECT_EQ("t1-0123", sent.ticket);
    EXPECT_EQ("Bearer " + fileBytes("world-key").substr(0, 64), sent.authorization);
    ASSERT_FALSE(run.recorder.lastSaved.empty());
    EXPECT_EQ(fileBytes(run.recorder.lastSaved), sent.body);
    ASSERT_TRUE(eventually([&] { return run.link->client->idle(); }));
    EXPECT_NE(std::string::npos, run.told().find("World table: AAA-K3Q9's 999999 is #3, played live"))
        << run.told();
    EXPECT_TRUE(run.outbox().empty());
}

// A score that reaches no place in the local table opens no name entry: the game goes under the
// last name entered (here, in the game before it).
TEST(WorldGameTest, AGameWithoutNameEntryGoesUnderTheLastNameEntered)
{
    WorldStandIn table;
    PlayRun run(table.url);
    run.startAGame();
    run.endWith(999999);
    run.enterAName();
    run.game.tap(SDLK_RETURN); // back to the title
    ASSERT_TRUE(eventually([&] { return table.takenSubmissions().size() == 1; }));
    ASSERT_NE(nullptr, run.game.runUntil<StateTitle>(100));
    run.startAGame();
    StateGameover* over = run.endWith(1);
    ASSERT_NE(nullptr, over);
    ASSERT_FALSE(over->entering);
    ASSERT_TRUE(eventually([&] { return table.takenSubmissions().size() == 2; }));
    EXPECT_EQ("AAA", table.takenSubmissions()[1].name);
    EXPECT_EQ("t2-0123", table.takenSubmissions()[1].ticket);
    EXPECT_EQ(fileBytes(run.recorder.lastSaved), table.takenSubmissions()[1].body);
}

// A table that holds every answer: the game runs its frames meanwhile, through the game, its
// game over and the name entry, and back at the title; the game waits in the outbox.
TEST(WorldGameTest, ASlowTableNeverHoldsAFrame)
{
    WorldStandIn table;
    table.hold();
    PlayRun run(table.url);
    run.startAGame();
    ASSERT_TRUE(eventually([&] { return table.held() == 1; })); // the game's ticket
    run.endWith(999999);
    run.enterAName();
    run.game.tap(SDLK_RETURN);
    const std::uint64_t before = run.game.game->framesRun;
    ASSERT_TRUE(run.game.runFrames(300));
    EXPECT_EQ(before + 300, run.game.game->framesRun);
    EXPECT_GE(table.held(), 1);
    EXPECT_EQ(1u, run.outbox().size());
    EXPECT_TRUE(table.takenSubmissions().empty());
    table.release();
    ASSERT_TRUE(eventually([&] { return table.takenSubmissions().size() == 1; }));
    EXPECT_EQ("AAA", table.takenSubmissions()[0].name);
    ASSERT_TRUE(eventually([&] { return run.outbox().empty(); }));
}

TEST(WorldGameTest, WithNoTableSetNothingIsSentOrKept)
{
    PlayRun run("");
    EXPECT_EQ(nullptr, run.link);
    EXPECT_EQ(&run.recorder, run.game.game->watcher);
    run.startAGame();
    run.endWith(999999);
    run.enterAName();
    run.game.runFrames(30);
    ASSERT_FALSE(run.recorder.lastSaved.empty());
    for (const char* made : {"world-key", "world-name", WorldOutbox::kFolder}) {
        EXPECT_FALSE(fs::exists(made)) << made;
    }
}

} // namespace
