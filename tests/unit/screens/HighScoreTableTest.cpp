#include "screens/HighScoreTable.h"

#include "core/data/FileLock.h"
#include "core/data/ScoreFile.h"
#include "support/SdlEnvironment.h"
#include "unit/graphics/MediaFixtures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <utility>
#include <vector>

using testmedia::rawPixel;
using testmedia::SurfaceGuard;

namespace
{

namespace fs = std::filesystem;

// A working directory with the shipped fonts and no score file; the font engine and a screen.
class HighScoreTableTest : public ::testing::Test
{
  protected:
    HighScoreTableTest()
    {
        fs::create_symlink(fs::path(HELIXIR_DATA_DIR) / "font", fs::path(dir.root()) / "font");
        previous = fs::current_path();
        fs::current_path(dir.root());
    }
    ~HighScoreTableTest() override { fs::current_path(previous); }

    testsupport::SdlVideo video;
    testsupport::TempDir dir;
    fs::path previous;
    testmedia::TtfSession ttf;
};

// Rows of a surface that hold at least one lit pixel, grouped into bands of adjacent rows.
struct Band {
    int top;
    int bottom; // inclusive
    int left;
    int right; // inclusive
};

std::vector<Band> litBands(SDL_Surface* s)
{
    std::vector<Band> bands;
    bool inBand = false;
    for (int y = 0; y < s->h; ++y) {
        int left = -1;
        int right = -1;
        for (int x = 0; x < s->w; ++x) {
            if (rawPixel(s, x, y) != 0) {
                if (left < 0) {
                    left = x;
                }
                right = x;
            }
        }
        if (left < 0) {
            inBand = false;
            continue;
        }
        if (!inBand) {
            bands.push_back(Band{y, y, left, right});
            inBand = true;
        } else {
            Band& b = bands.back();
            b.bottom = y;
            b.left = std::min(b.left, left);
            b.right = std::max(b.right, right);
        }
    }
    return bands;
}

SDL_Surface* blackScreen()
{
    SDL_Surface* s = testmedia::makeSurface(320, 240, 16);
    SDL_FillRect(s, nullptr, 0);
    return s;
}

TEST_F(HighScoreTableTest, DrawsTheTitleAndTenRankLinesInWhiteFromX120)
{
    HighScoreTable table;
    ASSERT_NE(nullptr, table.font.font);
    SurfaceGuard screen(blackScreen());
    table.draw(screen.get());

    const std::vector<Band> bands = litBands(screen.get());
    ASSERT_EQ(11u, bands.size()); // "Hi Scores", a blank line, ranks 1 to 10
    EXPECT_GE(bands[0].top, 5);
    EXPECT_LT(bands[0].top, 10);
    const int lineHeight = table.font.lastHeight;
    ASSERT_GT(lineHeight, 0);
    // The blank line: rank 1 starts two lines below the title.
    EXPECT_GE(bands[1].top - bands[0].top, 2 * lineHeight - 2);
    for (const Band& b : bands) {
        EXPECT_GE(b.left, 120);
        EXPECT_LT(b.left, 124);
    }
    const Uint32 white = SDL_MapRGB(screen.get()->format, 255, 255, 255);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const Uint32 v = rawPixel(screen.get(), x, y);
            ASSERT_TRUE(v == 0 || v == white) << x << "," << y;
        }
    }
    // Drawing again starts from (120, 5) again: nothing moves.
    table.draw(screen.get());
    EXPECT_EQ(11u, litBands(screen.get()).size());
}

TEST_F(HighScoreTableTest, EachRankLineShowsItsOwnNameAndScore)
{
    HighScoreTable table;
    SurfaceGuard plain(blackScreen());
    table.draw(plain.get());
    const std::vector<Band> before = litBands(plain.get());

    table.names[3] = "";          // an empty name draws nothing: rank 4 narrows
    table.scores[0] = 123456789;  // rank 1 widens
    table.names[9] = "WWWWWWWWW"; // rank 10 widens
    SurfaceGuard changed(blackScreen());
    table.draw(changed.get());
    const std::vector<Band> after = litBands(changed.get());
    ASSERT_EQ(11u, before.size());
    ASSERT_EQ(11u, after.size());
    EXPECT_GT(after[1].right, before[1].right);
    EXPECT_LT(after[4].right, before[4].right);
    EXPECT_GT(after[10].right, before[10].right);
    for (const int rank : {2, 3, 5, 6, 7, 8, 9}) {
        EXPECT_EQ(before[rank].right, after[rank].right) << rank;
        EXPECT_EQ(before[rank].top, after[rank].top) << rank;
    }
}

TEST_F(HighScoreTableTest, AMissingFileGivesTheDefaultsSilentlyAndTheFirstSaveCreatesIt)
{
    HighScoreTable table;
    table.names[0] = "OLD";
    table.scores[0] = 99;
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(table.load("scores.txt"));
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
    for (std::size_t i = 0; i < ScoreFile::SCORE_COUNT; ++i) {
        EXPECT_EQ("AAA", table.names[i]);
        EXPECT_EQ(0u, table.scores[i]);
    }

    table.insert("BOB", 50);
    EXPECT_TRUE(table.save("scores.txt"));
    ScoreFile stored;
    ASSERT_TRUE(stored.load("scores.txt"));
    EXPECT_EQ("BOB", stored.names[0]);
    EXPECT_EQ(50u, stored.scores[0]);
    EXPECT_EQ("AAA", stored.names[1]);
}

TEST_F(HighScoreTableTest, AFileThatCannotBeWrittenIsReportedAndTheTableKept)
{
    HighScoreTable table;
    table.insert("BOB", 50);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(table.save("no-such-folder/scores.txt"));
    EXPECT_EQ("Error saving file no-such-folder/scores.txt\n", ::testing::internal::GetCapturedStderr());
    EXPECT_EQ("BOB", table.names[0]);
    EXPECT_EQ(50u, table.scores[0]);
    EXPECT_FALSE(fs::exists("no-such-folder"));
}

TEST_F(HighScoreTableTest, AFileThatCannotBeReadIsReportedAndNeverWrittenOver)
{
    fs::create_directory("scores.txt"); // there, but cannot be read as a file
    HighScoreTable table;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(table.load("scores.txt"));
    EXPECT_EQ("Error loading file scores.txt\n", ::testing::internal::GetCapturedStderr());
    EXPECT_EQ("AAA", table.names[0]);

    // Whatever made it unreadable, the scores stored there are not replaced by the defaults.
    fs::remove("scores.txt");
    {
        std::ofstream("scores.txt") << "kept";
    }
    table.insert("BOB", 50);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(table.save("scores.txt"));
    EXPECT_EQ("Error saving file scores.txt\n", ::testing::internal::GetCapturedStderr());
    std::ifstream in("scores.txt");
    std::stringstream contents;
    contents << in.rdbuf();
    EXPECT_EQ("kept", contents.str());

    // Once it reads again, saving works again.
    ScoreFile valid;
    ASSERT_TRUE(valid.save("scores.txt"));
    EXPECT_TRUE(table.load("scores.txt"));
    EXPECT_TRUE(table.save("scores.txt"));
}

// Storing merges into the file as another copy may have left it. A copy that cannot get the
// lock in time stores all the same and says so on standard error, not on the screen.
TEST_F(HighScoreTableTest, AStoreWithoutTheLockSaysSoAndStores)
{
    HighScoreTable table;
    const FileLock other(ScoreFile::lockPathOf("scores.txt"), 0);
    ASSERT_EQ(FileLock::Outcome::Held, other.outcome());
    table.lockWaitMs = 20;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(table.store("scores.txt", "BOB", 50));
    EXPECT_EQ("Could not lock scores.txt.lock within 20 ms: storing without it\n",
              ::testing::internal::GetCapturedStderr());
    EXPECT_EQ("", table.saveNotice);
    ScoreFile stored;
    ASSERT_TRUE(stored.load("scores.txt"));
    EXPECT_EQ("BOB", stored.names[0]);
}

// Another copy of the game filled the table with higher results while this one's name was
// entered: the store keeps them, and says on standard error and under the table that this entry
// found no place. A result equal to the tenth, which the name entry lets in but the table never
// places, is no such case.
TEST_F(HighScoreTableTest, AnEntryPushedOutByAnotherCopyIsSaid)
{
    HighScoreTable table;
    ASSERT_FALSE(table.load("scores.txt")); // a first run: the defaults
    ScoreFile other;
    for (std::uint32_t i = 0; i < ScoreFile::SCORE_COUNT; ++i) {
        other.insert("OTH", 1000 + i);
    }
    ASSERT_TRUE(other.save("scores.txt"));

    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(table.store("scores.txt", "BOB", 500));
    EXPECT_EQ(
        "The score 500 is not in scores.txt: higher ones were stored meanwhile by another copy of the game\n",
        ::testing::internal::GetCapturedStderr());
    EXPECT_EQ("Not entered: higher scores came first", table.saveNotice);
    EXPECT_EQ("OTH", table.names[9]);
    EXPECT_EQ(1000u, table.scores[9]);

    HighScoreTable tie;
    ASSERT_TRUE(tie.load("scores.txt"));
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(tie.store("scores.txt", "BOB", 1000));
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
    EXPECT_EQ("", tie.saveNotice);
}

// The table's load, save and store report what goes wrong; the score file's own are silent, and
// a ScoreFile& to the table would call those: the table is no ScoreFile to its callers.
TEST(HighScoreTableWriterTest, TheTableCannotBeTakenForItsSilentScoreFile)
{
    EXPECT_FALSE((std::is_convertible_v<HighScoreTable*, ScoreFile*>));
}

// A lock file that is no file at all is named in words, and the store goes on without it.
TEST_F(HighScoreTableTest, ALockFileThatIsNoFileIsSaidInWords)
{
    ASSERT_EQ(0, ::mkfifo(ScoreFile::lockPathOf("scores.txt").c_str(), 0600));
    HighScoreTable table;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(table.store("scores.txt", "BOB", 50));
    EXPECT_EQ("Could not lock scores.txt.lock: it is a FIFO, not a regular file: storing without it\n",
              ::testing::internal::GetCapturedStderr());
    ScoreFile stored;
    ASSERT_TRUE(stored.load("scores.txt"));
    EXPECT_EQ("BOB", stored.names[0]);
}

// The line under the table names what kept the entry from being saved: the file, or the folder
// that the game may not write into even where the file itself is writable. Root writes
// everywhere, so as root the store runs as the user nobody, in a child process.
TEST_F(HighScoreTableTest, AFailedStoreNamesTheFileOrItsFolder)
{
    ASSERT_EQ(0, ::chmod(dir.root().c_str(), 0777));
    fs::create_directory("shut");
    {
        std::ofstream("shut/scores.txt") << "";
    }
    fs::permissions("shut/scores.txt", fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec |
                                                          fs::perms::others_exec));
    fs::permissions("shut", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::create_directory("scores.txt"); // something the game cannot replace, in a folder it can write
    HighScoreTable table;
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                std::_Exit(2);
            }
            const bool folder = !table.store("shut/scores.txt", "BOB", 50) &&
                                table.saveNotice == "Not saved: the folder is not writable";
            const bool file = !table.store("scores.txt", "BOB", 50) &&
                              table.saveNotice == "Not saved: scores.txt is not writable";
            std::_Exit(folder && file ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^Error saving file shut/scores.txt\nError saving file scores.txt\n$");
}

// A save that fails leaves one line under the table, in the table's white, on the screen and
// clear of the table; a save that works shows nothing more.
TEST_F(HighScoreTableTest, AFailedSaveShowsOneLineUnderTheTable)
{
    HighScoreTable table;
    ASSERT_NE(nullptr, table.font.font);
    table.names[9] = "WWW";
    table.scores[9] = 4294967295u; // the widest rank line there can be
    SurfaceGuard plain(blackScreen());
    table.draw(plain.get());
    const std::vector<Band> before = litBands(plain.get());
    ASSERT_EQ(11u, before.size());

    fs::create_directory("scores.txt"); // in the way of the save
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(table.save("scores.txt"));
    EXPECT_EQ("Error saving file scores.txt\n", ::testing::internal::GetCapturedStderr());
    SurfaceGuard failed(blackScreen());
    table.draw(failed.get());
    const std::vector<Band> after = litBands(failed.get());
    ASSERT_EQ(12u, after.size()) << "the table and one more line";
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(before[i].top, after[i].top) << "the table stays where it is";
        EXPECT_EQ(before[i].right, after[i].right);
    }
    const Band& notice = after.back();
    const int lineHeight = table.font.lastHeight;
    EXPECT_GE(notice.top - before.back().bottom, lineHeight) << "a blank line between";
    EXPECT_LT(notice.bottom, 240);
    EXPECT_GE(notice.left, 5);
    EXPECT_LE(notice.right, 315);
    const Uint32 white = SDL_MapRGB(failed.get()->format, 255, 255, 255);
    for (int y = notice.top; y <= notice.bottom; ++y) {
        for (int x = 0; x < 320; ++x) {
            const Uint32 v = rawPixel(failed.get(), x, y);
            ASSERT_TRUE(v == 0 || v == white) << x << "," << y;
        }
    }

    // Once a save works again, the line goes.
    fs::remove("scores.txt");
    EXPECT_TRUE(table.save("scores.txt"));
    SurfaceGuard saved(blackScreen());
    table.draw(saved.get());
    EXPECT_EQ(11u, litBands(saved.get()).size());
}

// A FIFO where the file should be: loading neither blocks nor reads it, it is reported like any
// unreadable file, and the save leaves it in place. Run in a child process that a watchdog
// alarm ends if anything blocks.
TEST_F(HighScoreTableTest, AFifoInPlaceOfTheFileIsReportedWithoutBlocking)
{
    ASSERT_EQ(0, ::mkfifo("scores.txt", 0600));
    EXPECT_EXIT(
        {
            ::alarm(5);
            HighScoreTable table;
            const bool loaded = table.load("scores.txt");
            table.insert("BOB", 50);
            const bool saved = table.save("scores.txt");
            std::_Exit(!loaded && !saved && table.names[0] == "BOB" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^Error loading file scores.txt\nError saving file scores.txt\n$");
    EXPECT_EQ(fs::file_type::fifo, fs::symlink_status("scores.txt").type());
}

// Groups of lit pixels joined side by side (strokes that run together).
int touchingGroups(SDL_Surface* s)
{
    std::vector<char> seen(static_cast<std::size_t>(s->w * s->h), 0);
    int groups = 0;
    for (int start = 0; start < s->w * s->h; ++start) {
        if (seen[start] || rawPixel(s, start % s->w, start / s->w) == 0) {
            continue;
        }
        ++groups;
        std::vector<int> todo{start};
        seen[start] = 1;
        while (!todo.empty()) {
            const int at = todo.back();
            todo.pop_back();
            for (const auto& [dx, dy] :
                 {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                const int x = at % s->w + dx;
                const int y = at / s->w + dy;
                if (x < 0 || y < 0 || x >= s->w || y >= s->h || seen[y * s->w + x] ||
                    rawPixel(s, x, y) == 0) {
                    continue;
                }
                seen[y * s->w + x] = 1;
                todo.push_back(y * s->w + x);
            }
        }
    }
    return groups;
}

// Names are three capitals at a small size without anti-aliasing: no two letters may run
// together. Y is left out: its arms fill its box to the edges, so it meets some neighbours at
// a corner pixel and stays readable.
TEST_F(HighScoreTableTest, EveryPairOfCapitalsInANameStandsApart)
{
    HighScoreTable table;
    ASSERT_NE(nullptr, table.font.font);
    std::vector<std::string> touching;
    for (char a = 'A'; a <= 'Z'; ++a) {
        for (char b = 'A'; b <= 'Z'; ++b) {
            const std::string pair{a, b};
            if (a == 'Y' || b == 'Y') {
                continue;
            }
            SurfaceGuard scratch(testmedia::makeSurface(40, 20, 16));
            SDL_FillRect(scratch.get(), nullptr, 0);
            table.font.setCursor(2, 2);
            table.font.draw(scratch.get(), pair);
            if (touchingGroups(scratch.get()) < 2) {
                touching.push_back(pair);
            }
        }
    }
    std::string pairs;
    for (const std::string& pair : touching) {
        pairs += " " + pair;
    }
    EXPECT_TRUE(touching.empty()) << "letters run together in" << pairs;
}

} // namespace
