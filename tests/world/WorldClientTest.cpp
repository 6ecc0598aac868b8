#include "world/WorldClient.h"

#include "support/TempDir.h"
#include "world/PlayerKey.h"
#include "world/WorldOutbox.h"
#include "world/WorldStandIn.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>

using testsupport::readBytes;
using testsupport::TempDir;
using testsupport::unreachableUrl;
using testsupport::WorldStandIn;
using testsupport::writeBytes;

namespace
{

// Waits for something the client's thread does (a bound only against a hang, never a measure).
template <typename Condition> bool eventually(Condition condition)
{
    for (int i = 0; i < 30000 && !condition(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

// What the client tells the player, kept.
struct Said {
    std::mutex mutex;
    std::vector<std::string> lines;
    std::string all()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::string text;
        for (const std::string& line : lines) {
            text += line + "\n";
        }
        return text;
    }
    int count(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const std::string& line : lines) {
            n += line.find(part) != std::string::npos;
        }
        return n;
    }
};

class WorldClientTest : public ::testing::Test
{
  protected:
    TempDir dir;
    Said said;
    const std::string replayName = "20261217-101010-01234.hxr";
    const std::string replayBytes = std::string("HXR\0\x01 a recorded game\n\xff", 24);

    void SetUp() override
    {
        ::mkdir(dir.file("replays").c_str(), 0755);
        writeBytes(dir.file("replays/" + replayName), replayBytes);
    }

    std::unique_ptr<WorldClient> client(const std::string& url, const CurlLibrary* library = nullptr)
    {
        WorldClient::Options options;
        options.url = url;
        options.folder = dir.root();
        options.library = library;
        options.connectTimeoutMs = 5000;
        options.timeoutMs = 20000;
        options.statusDelaysMs = {1, 1, 1};
        options.say = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(said.mutex);
            said.lines.push_back(line);
        };
        auto made = std::make_unique<WorldClient>(options);
        made->start();
        return made;
    }

    // A game played from its start to its game over under the name.
    void play(WorldClient& world, const std::string& name, int game = 1)
    {
        world.gameStarted(game);
        ASSERT_TRUE(eventually([&] { return world.idle(); }));
        world.gameOver(game, name, 1234, dir.file("replays/" + replayName));
    }

    std::set<std::string> waiting() const
    {
        std::set<std::string> names;
        for (const std::string& path : WorldOutbox(dir.file(WorldOutbox::kFolder)).paths()) {
            names.insert(path.substr(path.rfind('/') + 1));
        }
        return names;
    }
};

// What becomes of a game by the table's first answer, and at the next start (when the table takes
// it): kept for later or not, and what the player is told.
TEST_F(WorldClientTest, AGameOverIsSentOrKeptByTheTablesAnswer)
{
    struct Case {
        const char* name;
        WorldStandIn::Refusal first; // status 0: taken
        bool unreachable;
        bool kept;          // in the outbox after the first run
        const char* toldAt; // what the first run says
    };
    const Case cases[] = {
        {"taken", {}, false, false, "World table: ABC-K3Q9's 1234 is #3, played live"},
        {"the server fails", {503, "", ""}, false, true, "cannot take games now (it answers 503)"},
        {"no server", {}, true, true, "cannot take games now (Failed to connect"},
        {"too many at once", {429, "rate-limited", "Slow down."}, false, true, "it answers 429"},
        {"a bad name",
         {400, "bad-name", "A name is three letters A to Z."},
         false,
         false,
         "the game of 1234 by ABC was refused: A name is three letters A to Z."},
        {"other rules",
         {409, "other-rules", "This replay was recorded by rules 00000001; this table takes rules 0badcafe."},
         false,
         false,
         "was refused: This replay was recorded by rules 00000001; this table takes rules 0badcafe."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        said.lines.clear();
        for (const std::string& name : waiting()) {
            ::unlink(dir.file(std::string(WorldOutbox::kFolder) + "/" + name).c_str());
        }
        const std::string expectedFile = "20261217-101010-01234.send";
        {
            WorldStandIn table;
            if (c.first.status) {
                table.refuseNext(c.first);
            }
            const auto world = client(c.unreachable ? unreachableUrl() : table.url);
            play(*world, "ABC");
            ASSERT_TRUE(eventually([&] { return world->idle(); }));
            EXPECT_EQ(c.kept, waiting().count(expectedFile) == 1) << said.all();
            EXPECT_EQ(1, said.count(c.toldAt)) << said.all();
            if (!c.unreachable) {
                ASSERT_EQ(1u, table.triedSubmissions().size());
                const WorldStandIn::Submission sent = table.triedSubmissions()[0];
                EXPECT_EQ(replayBytes, sent.body);
                EXPECT_EQ("ABC", sent.name);
                EXPECT_EQ("t1-0123", sent.ticket);
                EXPECT_EQ("application/octet-stream", sent.contentType);
                std::string key = readBytes(dir.file(PlayerKey::kFile));
                EXPECT_EQ("Bearer " + key.substr(0, 64), sent.authorization);
                // A game the table took; one whose ticket it no longer takes goes again without it.
                const bool taken = !c.kept && (c.first.status == 0 || c.first.reason == "bad-ticket");
                ASSERT_EQ(taken ? 1u : 0u, table.takenSubmissions().size());
                if (taken) {
                    EXPECT_EQ(c.first.status ? "" : "t1-0123", table.takenSubmissions()[0].ticket);
                    EXPECT_EQ(replayBytes, table.takenSubmissions()[0].body);
                }
            }
        }
        // The next start sends what was kept, as it was, and says nothing again.
        const std::size_t saidBefore = said.lines.size();
        WorldStandIn table;
        const auto world = client(table.url);
        ASSERT_TRUE(eventually([&] { return world->idle(); }));
        EXPECT_TRUE(waiting().empty());
        ASSERT_EQ(c.kept ? 1u : 0u, table.takenSubmissions().size());
        if (c.kept) {
            EXPECT_EQ(replayBytes, table.takenSubmissions()[0].body);
            EXPECT_EQ("ABC", table.takenSubmissions()[0].name);
            EXPECT_EQ(c.unreachable ? "" : "t1-0123", table.takenSubmissions()[0].ticket);
            EXPECT_EQ(1, said.count("is #3")) << said.all();
        } else {
            EXPECT_EQ(saidBefore, said.lines.size()) << said.all();
        }
    }
}

// A game the table takes but does not mark live: the player is told why.
TEST_F(WorldClientTest, AGameNotMarkedLiveSaysWhy)
{
    WorldStandIn table;
    table.notLive("It arrived later after its ticket than its frames take to play at full speed.");
    const auto world = client(table.url);
    play(*world, "ABC");
    ASSERT_TRUE(eventually([&] { return world->idle() && !said.lines.empty(); }));
    EXPECT_EQ(1, said.count("World table: ABC-K3Q9's 1234 is #3 (not marked live: It arrived later after its "
                            "ticket than its frames take to play at full speed.)"))
        << said.all();
}

TEST_F(WorldClientTest, TheKeyIsMadeOnceForThePlayerAloneAndRenewedWhenItsTagIsTaken)
{
    WorldStandIn table;
    // Each client is let finish before it goes: one closed while the table's answer is on its way
    // keeps the game in its outbox, and the next start sends it again.
    {
        const auto world = client(table.url);
        play(*world, "ABC");
        ASSERT_TRUE(eventually([&] { return table.takenSubmissions().size() == 1; }));
        ASSERT_TRUE(eventually([&] { return world->idle(); }));
    }
    const std::string key = readBytes(dir.file(PlayerKey::kFile));
    ASSERT_TRUE(PlayerKey::plain(key.substr(0, 64))) << key;
    struct stat info;
    ASSERT_EQ(0, ::stat(dir.file(PlayerKey::kFile).c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 07777);

    // The same key for the next game; then its tag is taken by another key: a new key, once.
    {
        const auto world = client(table.url);
        play(*world, "ABC", 2);
        ASSERT_TRUE(eventually([&] { return table.takenSubmissions().size() == 2; }));
        ASSERT_TRUE(eventually([&] { return world->idle(); }));
    }
    EXPECT_EQ(table.takenSubmissions()[0].authorization, table.takenSubmissions()[1].authorization);
    table.takeKey(key.substr(0, 64));
    {
        const auto world = client(table.url);
        play(*world, "ABC", 3);
        ASSERT_TRUE(eventually([&] { return table.takenSubmissions().size() == 3; }));
        ASSERT_TRUE(eventually([&] { return world->idle(); }));
    }
    const std::string renewed = readBytes(dir.file(PlayerKey::kFile));
    EXPECT_NE(key, renewed);
    EXPECT_EQ("Bearer " + renewed.substr(0, 64), table.takenSubmissions()[2].authorization);
    ASSERT_EQ(0, ::stat(dir.file(PlayerKey::kFile).c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 07777);
    EXPECT_TRUE(waiting().empty());
}

TEST_F(WorldClientTest, ASendCutShortByClosingTheGameStaysInTheOutbox)
{
    {
        WorldStandIn table;
        const auto world = client(table.url);
        world->gameStarted(1);
        ASSERT_TRUE(eventually([&] { return world->idle(); }));
        table.hold();
        world->gameOver(1, "ABC", 1234, dir.file("replays/" + replayName));
        ASSERT_TRUE(eventually([&] { return table.held() == 1; }));
        // The game closes while the table holds its answer.
    }
    EXPECT_EQ(1u, waiting().size());
    WorldStandIn table;
    const auto world = client(table.url);
    ASSERT_TRUE(eventually([&] { return world->idle(); }));
    ASSERT_EQ(1u, table.takenSubmissions().size());
    EXPECT_EQ(replayBytes, table.takenSubmissions()[0].body);
    EXPECT_TRUE(waiting().empty());
}

TEST_F(WorldClientTest, WithoutLibcurlGamesWaitAndALoadedLibcurlSendsThem)
{
    WorldStandIn table;
    const CurlLibrary missing = CurlLibrary::load("libhelixir-no-such-curl.so.4");
    ASSERT_FALSE(missing.usable());
    {
        const auto world = client(table.url, &missing);
        play(*world, "ABC");
        EXPECT_EQ(0, world->requestsMade());
    }
    EXPECT_EQ(1u, waiting().size());
    EXPECT_EQ(1, said.count("World table: no libcurl could be loaded")) << said.all();
    EXPECT_EQ(0, table.tickets());

    // libcurl loaded while the game runs, as the ARM builds do.
    const CurlLibrary loaded = CurlLibrary::load("libcurl.so.4");
    ASSERT_TRUE(loaded.usable()) << loaded.problem;
    const auto world = client(table.url, &loaded);
    ASSERT_TRUE(eventually([&] { return world->idle(); }));
    ASSERT_EQ(1u, table.takenSubmissions().size());
    EXPECT_EQ(replayBytes, table.takenSubmissions()[0].body);
    EXPECT_TRUE(waiting().empty());
}

// A game over without a name (the score reached no place in the local table) goes under the last
// name entered; without one it is not sent.
TEST_F(WorldClientTest, AGameWithoutANameGoesUnderTheLastNameEntered)
{
    WorldStandIn table;
    const auto world = client(table.url);
    play(*world, "", 1);
    ASSERT_TRUE(eventually([&] { return world->idle(); }));
    EXPECT_TRUE(waiting().empty());
    EXPECT_EQ(0u, table.triedSubmissions().size());
    EXPECT_EQ(1, said.count("none has been entered yet: the game of 1234 is not sent")) << said.all();

    play(*world, "ZED", 2);
    ASSERT_TRUE(eventually([&] { return table.takenSubmissions().size() == 1; }));
    play(*world, "", 3);
    ASSERT_TRUE(eventually([&] { return table.takenSubmissions().size() == 2; }));
    EXPECT_EQ("ZED", table.takenSubmissions()[1].name);
    EXPECT_EQ("t3-0123", table.takenSubmissions()[1].ticket);
}

// What waits in the outbox is sent after every game over, a game that is itself not sent too.
TEST_F(WorldClientTest, TheOutboxIsSentAfterEveryGame)
{
    WorldStandIn table;
    table.refuseNext({503, "", ""});
    const auto world = client(table.url);
    play(*world, "ABC", 1);
    ASSERT_TRUE(eventually([&] { return world->idle(); }));
    ASSERT_EQ(1u, waiting().size());
    ::unlink(dir.file(WorldClient::kNameFile).c_str());
    play(*world, "", 2); // no name: not sent
    ASSERT_TRUE(eventually([&] { return table.takenSubmissions().size() == 1; }));
    EXPECT_EQ("ABC", table.takenSubmissions()[0].name);
    EXPECT_EQ("t1-0123", table.takenSubmissions()[0].ticket);
    EXPECT_TRUE(eventually([&] { return waiting().empty(); }));

    table.refuseNext({503, "", ""});
    play(*world, "ABC", 3);
    ASSERT_TRUE(eventually([&] { return world->idle(); }));
    ASSERT_EQ(1u, waiting().size());
    world->sendWaiting(); // a game that ended without a score
    ASSERT_TRUE(eventually([&] { return table.takenSubmissions().size() == 2; }));
    EXPECT_TRUE(eventually([&] { return waiting().empty(); }));
}

// A ticket that comes after its game ended still goes with the game.
TEST_F(WorldClientTest, ATicketLateForItsGameGoesWithIt)
{
    WorldStandIn table;
    const auto world = client(table.url);
    ASSERT_TRUE(eventually([&] { return world->idle(); }));
    table.hold();
    world->gameStarted(1);
    ASSERT_TRUE(eventually([&] { return table.held() == 1; }));
    world->gameOver(1, "ABC", 1234, dir.file("replays/" + replayName));
    EXPECT_EQ(1u, waiting().size());
    table.release();
    ASSERT_TRUE(eventually([&] { return table.takenSubmissions().size() == 1; }));
    EXPECT_EQ("t1-0123", table.takenSubmissions()[0].ticket);
}

TEST(WorldOutboxTest, EntriesReadBackAsWrittenAndDamagedOnesAreNot)
{
    OutboxEntry entry;
    entry.name = "ABC";
    entry.ticket = "t-1";
    entry.score = 4294967295u;
    entry.replay = std::string("\0\n\nbytes", 8);
    OutboxEntry back;
    std::string why;
    ASSERT_TRUE(WorldOutbox::decode(WorldOutbox::encode(entry), back, why)) << why;
    EXPECT_EQ(entry.name, back.name);
    EXPECT_EQ(entry.ticket, back.ticket);
    EXPECT_EQ(entry.score, back.score);
    EXPECT_EQ(entry.replay, back.replay);

    const char* const damaged[] = {
        "",
        "Helixir world submission 1\nname: ABC\nticket: \nscore: 12\n\n",          // no replay
        "Helixir world submission 1\nname: abc\nticket: \nscore: 12\n\nR",         // not a name
        "Helixir world submission 1\nname: ABC\nticket: \nscore: 4294967296\n\nR", // too large
        "Helixir world submission 2\nname: ABC\nticket: \nscore: 12\n\nR",
    };
    for (const char* bytes : damaged) {
        SCOPED_TRACE(bytes);
        EXPECT_FALSE(WorldOutbox::decode(bytes, back, why));
    }
    // A ticket that could break its header line is not sent.
    ASSERT_TRUE(
        WorldOutbox::decode("Helixir world submission 1\nname: ABC\nticket: a b\nscore: 1\n\nR", back, why));
    EXPECT_EQ("", back.ticket);
}

} // namespace
