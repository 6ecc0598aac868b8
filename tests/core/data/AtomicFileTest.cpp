// The one writer of every file the game keeps: the score table, the settings and the replays all
// go through it, and each keeps what it gives (the file's permissions, no half files, the sweep
// of what a save cut short left behind).
#include "core/data/AtomicFile.h"

#include "core/data/ScoreFile.h"
#include "core/data/SettingsFile.h"
#include "core/data/TextLines.h"
#include "core/replay/ReplayFile.h"
#include "core/replay/ReplayFolder.h"
#include "support/TempDir.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

using testsupport::readBytes;
using testsupport::TempDir;
using testsupport::writeBytes;

// The id of a process that has ended.
std::string goneProcess()
{
    const pid_t child = ::fork();
    if (child == 0) {
        std::_Exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return std::to_string(child);
}

mode_t modeOf(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Each of the game's writers replaces its file with the file's own permissions and, on its way,
// removes the temporary file a save of that file left when its process died.
TEST(AtomicFile, EveryWriterKeepsTheModeAndSweepsStaleTemporaries)
{
    struct Writer {
        const char* name;
        std::string file; // the file's name in the folder
        std::function<bool(const std::string& folder, const std::string& path)> write;
    };
    const std::string replayName = replayfolder::fileName(1700000000, 420);
    const Writer writers[] = {
        {"the score table", "scores.txt",
         [](const std::string&, const std::string& path) {
             TextLines::removeStaleTemporaries(path); // at the game's start
             return ScoreFile().save(path);
         }},
        {"the settings", "settings.ini",
         [](const std::string&, const std::string& path) {
             SettingsFile settings;
             settings.load(path);
             SettingsFile::Changes changes;
             changes.volume = 64;
             return settings.save(changes).saved;
         }},
        {"a replay", replayName,
         [](const std::string& folder, const std::string& path) {
             std::string why;
             const bool written = writeFileAtomically(path, {'H', 'X', 'R', 'P'}, why);
             replayfolder::Kept kept;
             kept.tableScores = {420};
             replayfolder::prune(folder, kept); // after each game
             return written;
         }},
    };
    const std::string dead = goneProcess();
    for (const Writer& w : writers) {
        for (const mode_t mode : {0600u, 0640u, 0604u}) {
            SCOPED_TRACE(std::string(w.name) + " " + std::to_string(mode));
            TempDir dir;
            const std::string path = dir.file(w.file);
            writeBytes(path, "old\n");
            ASSERT_EQ(0, ::chmod(path.c_str(), mode));
            const std::string stale = w.file + ".tmp" + dead;
            writeBytes(dir.file(stale), "half");
            writeBytes(dir.file("other.txt.tmp" + dead), "not this file's");

            ASSERT_TRUE(w.write(dir.root(), path));
            EXPECT_NE("old\n", readBytes(path));
            EXPECT_EQ(mode, modeOf(path));
            const std::set<std::string> entries = dir.entries();
            EXPECT_EQ(0u, entries.count(stale)) << "the stale temporary is gone";
            EXPECT_EQ(1u, entries.count("other.txt.tmp" + dead)) << "another file's is not touched";
            for (const std::string& name : entries) {
                EXPECT_EQ(std::string::npos, name.find(".tmp" + std::to_string(::getpid())))
                    << "a temporary of this save is left: " << name;
            }
        }
    }
}

// A new file gets the permissions the process's umask gives; a failed replace leaves nothing.
TEST(AtomicFile, ANewFileFollowsTheUmaskAndAFailureLeavesNoTemporary)
{
    TempDir dir;
    const mode_t old = ::umask(027);
    EXPECT_TRUE(AtomicFile::replace(dir.file("new"), "x"));
    ::umask(old);
    EXPECT_EQ(0640u, modeOf(dir.file("new")));
    EXPECT_EQ("x", readBytes(dir.file("new")));

    ASSERT_EQ(0, ::mkdir(dir.file("folder").c_str(), 0700));
    errno = 0;
    EXPECT_FALSE(AtomicFile::replace(dir.file("folder"), "x"));
    EXPECT_EQ(EINVAL, errno);
    EXPECT_EQ((std::set<std::string>{"new", "folder"}), dir.entries());
}

// The folder sweep takes only the names the caller calls its own, and only temporaries of
// processes that are gone.
TEST(AtomicFile, TheFolderSweepTakesOnlyItsOwnNamesOfGoneProcesses)
{
    TempDir dir;
    const std::string dead = goneProcess();
    const std::string alive = std::to_string(::getpid());
    const std::set<std::string> kept = {
        "b.hxr.tmp" + dead,  // not a name the caller takes
        "a.hxr.tmp" + alive, // a save going on now
        "a.hxr.tmpx" + dead, // not a temporary's name
        "a.hxr",             // the file itself
    };
    for (const std::string& name : kept) {
        writeBytes(dir.file(name), "x");
    }
    writeBytes(dir.file("a.hxr.tmp" + dead), "x");
    writeBytes(dir.file("c.hxr.tmp" + dead + ".3"), "x");
    const auto ours = [](const std::string& name) { return name == "a.hxr" || name == "c.hxr"; };
    EXPECT_EQ(2, AtomicFile::removeStaleTemporariesIn(dir.root(), ours));
    EXPECT_EQ(kept, dir.entries());
}

// Where files are kept elsewhere (the page keeps them in IndexedDB), the keeper is handed each
// file once it is in place, whole, with no temporary beside it; and the replays' folder once
// pruning removed some. A keeper that refuses makes the save fail with its reason, as a full
// disk does, and leaves no temporary. The keeper is installed for the test only.
TEST(AtomicFile, EveryWriterHandsItsFileToTheKeeperOnceInPlace)
{
    struct Writer {
        const char* name;
        std::string file;
        std::function<int(const std::string& folder, const std::string& path)> write; // 0 or errno
    };
    const Writer writers[] = {
        {"the score table", "scores.txt",
         [](const std::string&, const std::string& path) {
             ScoreFile table;
             const ScoreFile::StoreReport report = table.store(path, "ABC", 500, 0);
             return report.saved ? 0 : report.error;
         }},
        {"the settings", "settings.ini",
         [](const std::string&, const std::string& path) {
             SettingsFile settings;
             settings.load(path);
             SettingsFile::Changes changes;
             changes.volume = 64;
             errno = 0;
             return settings.save(changes).saved ? 0 : (errno != 0 ? errno : -1);
         }},
        {"a replay", replayfolder::fileName(1700000000, 420),
         [](const std::string&, const std::string& path) {
             std::string why;
             errno = 0;
             return writeFileAtomically(path, {'H', 'X', 'R', 'P'}, why) ? 0 : (errno != 0 ? errno : -1);
         }},
    };
    for (const Writer& w : writers) {
        for (const int refusal : {0, ENOSPC}) {
            SCOPED_TRACE(std::string(w.name) + (refusal ? ", refused" : ""));
            TempDir dir;
            const std::string path = dir.file(w.file);
            std::vector<std::string> handed;
            std::set<std::string> seenThen;
            std::string contentsThen;
            AtomicFile::setKeeper([&](const std::string& kept) {
                handed.push_back(kept);
                seenThen = dir.entries();
                contentsThen = readBytes(kept);
                return refusal;
            });
            const int result = w.write(dir.root(), path);
            AtomicFile::setKeeper(nullptr);

            EXPECT_EQ(refusal, result);
            ASSERT_EQ(std::vector<std::string>{path}, handed);
            EXPECT_EQ(readBytes(path), contentsThen) << "handed over whole, in place";
            for (const std::string& name : seenThen) {
                EXPECT_EQ(std::string::npos, name.find(".tmp")) << "a temporary beside it: " << name;
            }
            for (const std::string& name : dir.entries()) {
                EXPECT_EQ(std::string::npos, name.find(".tmp")) << "a temporary left: " << name;
            }
        }
    }

    // Pruning hands over the folder once it removed replays, and only then.
    TempDir dir;
    for (int second = 0; second < 3; ++second) {
        writeBytes(dir.file(replayfolder::fileName(1700000000 + second, 7)), "HXRP");
    }
    std::vector<std::string> handed;
    AtomicFile::setKeeper([&](const std::string& kept) {
        handed.push_back(kept);
        return 0;
    });
    replayfolder::Kept kept;
    kept.now = 1700000000 + 3;
    kept.others = 3;
    replayfolder::prune(dir.root(), kept);
    EXPECT_TRUE(handed.empty()) << "nothing removed, nothing to store";
    kept.others = 1;
    replayfolder::prune(dir.root(), kept);
    AtomicFile::setKeeper(nullptr);
    EXPECT_EQ(std::vector<std::string>{dir.root()}, handed);
    EXPECT_EQ(1u, dir.entries().size());
}

} // namespace
