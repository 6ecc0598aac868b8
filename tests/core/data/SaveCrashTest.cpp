// Kills a process in the middle of saving the score table and checks that the file on disk is
// always a whole table: the one before the save or the one being saved.
//
// HELIXIR_SAVE_CRASH_ROUNDS sets the number of random kills (default 50), e.g.
//   HELIXIR_SAVE_CRASH_ROUNDS=1000 ./core_tests --gtest_filter='SaveCrash.*'
#include "core/data/ScoreFile.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

using testsupport::TempDir;

ScoreFile tableWith(const char* prefix, std::uint32_t top)
{
    ScoreFile table;
    for (std::size_t i = 0; i < ScoreFile::SCORE_COUNT; ++i) {
        table.names[i] = std::string(prefix) + static_cast<char>('A' + i);
        table.scores[i] = top - static_cast<std::uint32_t>(i) * 100;
    }
    return table;
}

bool sameTable(const ScoreFile& a, const ScoreFile& b)
{
    return a.names == b.names && a.scores == b.scores;
}

enum class Found { Old, New, Broken };

Found reload(const std::string& path, const ScoreFile& oldTable, const ScoreFile& newTable)
{
    ScoreFile loaded;
    if (!loaded.load(path) || loaded.lines.lineCount() != 2 * ScoreFile::SCORE_COUNT) {
        return Found::Broken;
    }
    if (sameTable(loaded, oldTable)) {
        return Found::Old;
    }
    return sameTable(loaded, newTable) ? Found::New : Found::Broken;
}

// The file size limit kills the saving process (SIGXFSZ) when its write passes byte n: this
// stops the save at every byte of the file it writes.
TEST(SaveCrash, KilledAtEveryByteOfTheWriteLeavesTheOldTable)
{
    TempDir dir;
    const std::string path = dir.file("scores.txt");
    ScoreFile oldTable = tableWith("O", 5000);
    ScoreFile newTable = tableWith("N", 9000);
    ASSERT_TRUE(oldTable.save(path));
    const std::size_t size = testsupport::readBytes(path).size(); // same length for both tables

    for (std::size_t n = 0; n <= size; ++n) {
        const int status = testsupport::statusOfSaveWithFileLimit(n, [&] { return newTable.save(path); });
        ASSERT_NE(-1, status);
        const Found found = reload(path, oldTable, newTable);
        if (n < size) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "limit " << n;
            EXPECT_EQ(Found::Old, found) << "killed after " << n << " bytes";
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            EXPECT_EQ(Found::New, found);
        }
        ASSERT_TRUE(oldTable.save(path));
    }
}

// A child saves two tables in turn as fast as it can and is killed with SIGKILL at a random
// moment (a save takes a few milliseconds with its flushes to the disk, so up to 20 ms covers
// several saves); the file then holds one of the two tables whole.
TEST(SaveCrash, KilledAtRandomMomentsLeavesAWholeTable)
{
    int rounds = 50;
    if (const char* env = std::getenv("HELIXIR_SAVE_CRASH_ROUNDS")) {
        rounds = std::atoi(env);
    }
    ScoreFile first = tableWith("F", 7000);
    ScoreFile second = tableWith("S", 8000);
    std::mt19937 random(20240607u);
    std::uniform_int_distribution<int> delayUs(0, 20000);
    int counts[3] = {0, 0, 0};
    int midSave = 0;

    for (int round = 0; round < rounds; ++round) {
        TempDir dir;
        const std::string path = dir.file("scores.txt");
        ASSERT_TRUE(first.save(path));

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) {
                second.save(path);
                first.save(path);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(child, ::waitpid(child, &status, 0));

        // A temporary file left behind shows the kill landed inside a save.
        midSave += dir.entries().size() > 1 ? 1 : 0;
        const Found found = reload(path, first, second);
        ++counts[static_cast<int>(found)];
        EXPECT_NE(Found::Broken, found) << "round " << round;
    }
    std::cout << "[          ] " << rounds << " kills (" << midSave << " inside a save): " << counts[0]
              << " first table, " << counts[1] << " second table, " << counts[2] << " broken\n";
}

} // namespace
