// Storing a result is a merge into the file as it is at that moment, under a lock shared by
// every copy of the game: results stored meanwhile by another copy are never lost.
#include "ScoreTables.h"
#include "core/data/FileLock.h"
#include "core/data/ScoreFile.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

using testsupport::Entry;
using testsupport::Table;
using testsupport::tableOf;
using testsupport::TempDir;

Table tableIn(const std::string& path)
{
    ScoreFile file;
    EXPECT_TRUE(file.load(path));
    return tableOf(file);
}

// Two players at name entry at once: both tables were read before either stored.
TEST(ScoreStore, TwoPlayersStoringInTurnKeepBothResults)
{
    TempDir dir;
    const std::string path = dir.file("scores.txt");
    ASSERT_TRUE(ScoreFile().save(path));
    ScoreFile first;
    ScoreFile second;
    ASSERT_TRUE(first.load(path));
    ASSERT_TRUE(second.load(path));

    EXPECT_TRUE(first.store(path, "AAA", 269).saved);
    EXPECT_TRUE(second.store(path, "BBB", 15).saved);

    ScoreFile expected;
    expected.insert("AAA", 269);
    expected.insert("BBB", 15);
    EXPECT_EQ(tableOf(expected), tableIn(path));
    EXPECT_EQ(tableOf(expected), tableOf(second)) << "the second player sees both results";
    EXPECT_EQ((std::set<std::string>{"scores.txt", "scores.txt.lock"}), dir.entries());
}

TEST(ScoreStore, WithoutAFileTheFirstResultMakesIt)
{
    TempDir dir;
    ScoreFile file;
    file.insert("OLD", 500); // what the screen showed is not what the file holds
    const ScoreFile::StoreReport report = file.store(dir.file("scores.txt"), "NEW", 40);
    EXPECT_TRUE(report.saved);
    ScoreFile expected;
    expected.insert("NEW", 40);
    EXPECT_EQ(tableOf(expected), tableIn(dir.file("scores.txt")));
    EXPECT_EQ(tableOf(expected), tableOf(file));
}

// A copy that finds the lock taken for longer than it waits stores all the same, and says so.
TEST(ScoreStore, ALockHeldTooLongIsReportedAndTheResultStoredWithoutIt)
{
    TempDir dir;
    const std::string path = dir.file("scores.txt");
    const FileLock other(ScoreFile::lockPathOf(path), 0);
    ASSERT_EQ(FileLock::Outcome::Held, other.outcome());

    ScoreFile file;
    const ScoreFile::StoreReport report = file.store(path, "ACE", 70, 50);
    EXPECT_TRUE(report.lockTimedOut);
    EXPECT_TRUE(report.saved);
    EXPECT_EQ(Entry("ACE", 70), tableIn(path)[0]);
}

// Something that is not a table file where the table should be (here a folder): nothing is
// written over it, the table shows the result, and the reason is EACCES.
TEST(ScoreStore, AFileThatCannotBeReadIsNotWrittenOver)
{
    TempDir dir;
    const std::string path = dir.file("scores.txt");
    ASSERT_EQ(0, ::mkdir(path.c_str(), 0700));
    ScoreFile file;
    const ScoreFile::StoreReport report = file.store(path, "ACE", 70);
    EXPECT_FALSE(report.saved);
    EXPECT_TRUE(report.unreadable);
    EXPECT_EQ(EACCES, report.error);
    EXPECT_EQ(Entry("ACE", 70), tableOf(file)[0]);
    struct stat st;
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// The lock is a file beside the table; something else in its place (a folder) does not stop a
// store, which then goes on without the lock and says why.
TEST(ScoreStore, ALockFileThatCannotBeUsedDoesNotStopTheStore)
{
    TempDir dir;
    const std::string path = dir.file("scores.txt");
    ASSERT_EQ(0, ::mkdir(ScoreFile::lockPathOf(path).c_str(), 0700));
    ScoreFile file;
    const ScoreFile::StoreReport report = file.store(path, "ACE", 70);
    EXPECT_TRUE(report.saved);
    EXPECT_NE(0, report.lockError);
    EXPECT_EQ("it is a directory, not a regular file", report.lockProblem);
    EXPECT_EQ(Entry("ACE", 70), tableIn(path)[0]);
}

// Eight copies of the game, each storing 25 results at random moments into one file: the file
// ends with the ten best of all 200, in the order insert gives them, and no temporary file is
// left. The scores are all different, so the expected table does not depend on the order.
TEST(ScoreStore, EightProcessesStoringAtOnceLoseNothing)
{
    constexpr int kProcesses = 8;
    constexpr int kStores = 25;
    TempDir dir;
    const std::string path = dir.file("scores.txt");
    ASSERT_TRUE(ScoreFile().save(path));

    auto nameOf = [](int process, int store) {
        return std::string{static_cast<char>('A' + process), static_cast<char>('A' + store / 26),
                           static_cast<char>('A' + store % 26)};
    };
    // Distinct scores, spread so that each process has some of the best.
    std::vector<std::uint32_t> scores(kProcesses * kStores);
    for (std::size_t i = 0; i < scores.size(); ++i) {
        scores[i] = static_cast<std::uint32_t>(1 + i);
    }
    std::shuffle(scores.begin(), scores.end(), std::mt19937(17));

    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::mt19937 random(static_cast<unsigned>(p) + 1);
            std::uniform_int_distribution<int> pause(0, 3000);
            int failed = 0;
            for (int s = 0; s < kStores; ++s) {
                std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
                ScoreFile file;
                const ScoreFile::StoreReport report =
                    file.store(path, nameOf(p, s), scores[static_cast<std::size_t>(p * kStores + s)]);
                failed += !report.saved || report.lockTimedOut || report.lockError != 0;
            }
            std::_Exit(failed == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "a store failed or went without the lock";
    }

    ScoreFile expected;
    for (int p = 0; p < kProcesses; ++p) {
        for (int s = 0; s < kStores; ++s) {
            expected.insert(nameOf(p, s), scores[static_cast<std::size_t>(p * kStores + s)]);
        }
    }
    EXPECT_EQ(tableOf(expected), tableIn(path));
    EXPECT_EQ((std::set<std::string>{"scores.txt", "scores.txt.lock"}), dir.entries())
        << "no temporary file left";
}

// Whether a save could create its file: a folder that is not writable is told apart from a
// writable one, also behind a link. Root writes everywhere, so as root the check runs as the
// user nobody in a child process.
TEST(ScoreStore, AFolderThatIsNotWritableIsToldApart)
{
    TempDir dir;
    ASSERT_EQ(0, ::chmod(dir.root().c_str(), 0755));
    const std::string open = dir.file("open");
    const std::string shut = dir.file("shut");
    ASSERT_EQ(0, ::mkdir(open.c_str(), 0777));
    ASSERT_EQ(0, ::mkdir(shut.c_str(), 0755));
    ASSERT_EQ(0, ::chmod(open.c_str(), 0777));
    testsupport::writeBytes(shut + "/scores.txt", "x");
    ASSERT_EQ(0, ::chmod((shut + "/scores.txt").c_str(), 0666));
    ASSERT_EQ(0, ::symlink((shut + "/scores.txt").c_str(), (open + "/linked.txt").c_str()));
    ASSERT_EQ(0, ::chmod(shut.c_str(), 0555));

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            std::_Exit(2);
        }
        const bool right = ScoreFile::folderWritable(open + "/scores.txt") &&
                           !ScoreFile::folderWritable(shut + "/scores.txt") &&
                           !ScoreFile::folderWritable(open + "/linked.txt");
        std::_Exit(right ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

} // namespace
