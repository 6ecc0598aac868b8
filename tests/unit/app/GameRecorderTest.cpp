#include "app/GameRecorder.h"

#include "core/data/ScoreFile.h"
#include "core/replay/ReplayFile.h"
#include "core/replay/ReplayFolder.h"
#include "core/replay/RulesFingerprint.h"
#include "engine/StateIds.h"
#include "screens/ScreenParams.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using testsupport::TempDir;

namespace
{

// The engine's calls for a game of `frames` frames with the character, ending with the score
// (or in the title when the score is negative: the player left through the pause menu).
void playThrough(GameRecorder& recorder, ManualClock& clock, int character, int frames, int score)
{
    std::vector<StateParam> params;
    ScreenParams::setGame(params, character, false);
    recorder.changing(STATE_TITLE, STATE_MAIN, params);
    recorder.clock.ticks();
    recorder.clock.seconds();
    for (int f = 0; f < frames; ++f) {
        recorder.frameStarting();
        clock.advance(34);
        recorder.clock.ticks();
        recorder.afterUpdate(f % 7 == 0 ? 4u : 0u, false);
        recorder.frameDone();
    }
    std::vector<StateParam> over;
    ScreenParams::setGame(over, character, false);
    ScreenParams::setScore(over, score);
    recorder.changing(STATE_MAIN, score < 0 ? STATE_TITLE : STATE_GAMEOVER, over);
}

class GameRecorderTest : public ::testing::Test
{
  protected:
    TempDir dir;
    ManualClock clock{1000, 1700000000};
    GameRecorder recorder{clock};

    void SetUp() override
    {
        recorder.folder = dir.file("replays");
        recorder.scoreFile = dir.file("scores.txt");
    }
};

TEST_F(GameRecorderTest, WritesAGameOverWithWhatWasRead)
{
    playThrough(recorder, clock, 3, 50, 412);
    ASSERT_FALSE(recorder.lastSaved.empty());
    ReplayFile file;
    std::string why;
    ASSERT_EQ(ReplayFile::OK, ReplayFile::load(recorder.lastSaved, rulesFingerprint(), file, why)) << why;
    EXPECT_EQ(3, file.character);
    EXPECT_EQ(412u, file.score);
    EXPECT_EQ(50u, file.frames);
    EXPECT_NE(std::string::npos, recorder.lastSaved.find("-00412.hxr")) << recorder.lastSaved;
}

TEST_F(GameRecorderTest, TheDemoAndAnAbandonedGameLeaveNothing)
{
    std::vector<StateParam> demo;
    ScreenParams::setGame(demo, 3, true);
    recorder.changing(STATE_TITLE, STATE_MAIN, demo);
    recorder.frameStarting();
    recorder.frameDone();
    recorder.changing(STATE_MAIN, STATE_TITLE, demo);
    playThrough(recorder, clock, 1, 10, -1);
    EXPECT_TRUE(recorder.lastSaved.empty());
    EXPECT_TRUE(dir.entries().empty());
}

TEST_F(GameRecorderTest, AFolderThatCannotBeWrittenIsSaidOnceAndTheGameGoesOn)
{
    std::ofstream(dir.file("replays")) << "a file where the folder would be";
    ::testing::internal::CaptureStderr();
    playThrough(recorder, clock, 2, 5, 30);
    playThrough(recorder, clock, 2, 5, 40);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ("Replays cannot be saved in " + dir.file("replays") + "/: not a folder\n", said);
    EXPECT_TRUE(recorder.lastSaved.empty());
}

TEST_F(GameRecorderTest, KeepsTheTablesGamesAndTheLastTwentyOthers)
{
    // Ranks 1 and 2 of the table scored 900 and 800: those games stay however many follow.
    for (int game = 0; game < 25; ++game) {
        clock.setSeconds(clock.wall + 60);
        const int score = game == 0 ? 900 : game == 1 ? 800 : 10 + game;
        playThrough(recorder, clock, 1, 3, score);
        if (game == 1) {
            // The table written as the game writes it, with these two on top.
            ScoreFile table;
            table.insert("ABC", 900);
            table.insert("DEF", 800);
            ASSERT_TRUE(table.save(recorder.scoreFile));
        }
    }
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(recorder.folder)) {
        kept.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(22u, kept.size());
    int tableGames = 0;
    for (const std::string& name : kept) {
        tableGames +=
            name.find("-00900.hxr") != std::string::npos || name.find("-00800.hxr") != std::string::npos;
    }
    EXPECT_EQ(2, tableGames);
}

// The clock was set a day ahead once, and back since: the 20 replays of that day sort after every
// game played now. Neither the replay just saved nor the one of a table's entry is removed, and
// the games played since are kept before those of the clock set ahead.
TEST_F(GameRecorderTest, AClockSetBackLosesNeitherTheNewReplaysNorTheTablesOne)
{
    namespace fs = std::filesystem;
    fs::create_directories(recorder.folder);
    std::vector<std::string> ahead;
    for (int i = 0; i < 20; ++i) {
        ahead.push_back(
            replayfolder::fileName(clock.wall + 86400 + 60 * i, static_cast<std::uint32_t>(100 + i)));
        std::ofstream(recorder.folder + "/" + ahead.back()) << "x";
    }
    playThrough(recorder, clock, 1, 3, 50);
    const std::string entered = recorder.lastSaved;
    ASSERT_FALSE(entered.empty());
    EXPECT_TRUE(fs::exists(entered)) << "the replay just saved was removed";
    // The player's name goes into the table.
    ScoreFile table;
    ASSERT_TRUE(table.store(recorder.scoreFile, "ABC", 50).saved);

    clock.setSeconds(clock.wall + 60);
    playThrough(recorder, clock, 1, 3, 20);
    const std::string second = recorder.lastSaved;
    clock.setSeconds(clock.wall + 60);
    playThrough(recorder, clock, 1, 3, 30);
    const std::string third = recorder.lastSaved;

    EXPECT_TRUE(fs::exists(entered)) << "the table's entry lost its replay";
    EXPECT_TRUE(fs::exists(second)) << "a game played since the clock went back was removed";
    EXPECT_TRUE(fs::exists(third)) << "the replay just saved was removed";
    // The two others beyond twenty were the oldest of the clock set ahead.
    EXPECT_FALSE(fs::exists(recorder.folder + "/" + ahead[0]));
    EXPECT_FALSE(fs::exists(recorder.folder + "/" + ahead[1]));
    for (std::size_t i = 2; i < ahead.size(); ++i) {
        EXPECT_TRUE(fs::exists(recorder.folder + "/" + ahead[i])) << ahead[i];
    }
}

// Two copies of the game end a game each in the same second with the same score: both are kept,
// and the newer sorts newer.
TEST_F(GameRecorderTest, TheSecondGameOfASecondAndScoreSortsNewer)
{
    playThrough(recorder, clock, 1, 3, 412);
    const std::string first = recorder.lastSaved;
    GameRecorder otherCopy{clock};
    otherCopy.folder = recorder.folder;
    otherCopy.scoreFile = recorder.scoreFile;
    playThrough(otherCopy, clock, 2, 4, 412);
    const std::string second = otherCopy.lastSaved;
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_GT(second, first) << "the newer game sorts older";
    EXPECT_TRUE(std::filesystem::exists(first));
    ReplayFile file;
    std::string why;
    ASSERT_EQ(ReplayFile::OK, ReplayFile::load(second, rulesFingerprint(), file, why)) << why;
    EXPECT_EQ(4u, file.frames);
}

} // namespace
