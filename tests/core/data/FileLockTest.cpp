/*
 * Tests what a FileLock reports for the path it is given. When something other than a regular file
 * sits at the lock's path (a FIFO, a folder, a symbolic link whether or not it leads anywhere, or
 * a socket), the lock is Unavailable, keeps a nonzero error and gives a sentence that names the
 * kind of entry. A regular file, or no file at all, is Held, and the sentence is empty.
 */
#include "core/data/FileLock.h"

#include "support/TempDir.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

using testsupport::TempDir;
using testsupport::writeBytes;

// Something other than a plain file where the lock file should be is named in words, not by
// the system's error ("Invalid argument", "Too many levels of symbolic links").
TEST(FileLock, ALockFileThatIsNoFileIsNamedInWords)
{
    struct Case {
        const char* what;
        // make puts the odd entry at the lock's path and returns whether it succeeded, so that a
        // failed setup stops the case before the lock is tried.
        std::function<bool(const std::string& dir, const std::string& lock)> make;
        const char* problem;
    };
    const Case cases[] = {
        {"a FIFO",
         [](const std::string&, const std::string& lock) { return ::mkfifo(lock.c_str(), 0600) == 0; },
         "it is a FIFO, not a regular file"},
        {"a folder",
         [](const std::string&, const std::string& lock) { return ::mkdir(lock.c_str(), 0700) == 0; },
         "it is a directory, not a regular file"},
        {"a link to a file",
         [](const std::string& dir, const std::string& lock) {
             // The link leads to a real regular file, yet it is still refused, because the entry
             // at the lock's path is the link itself.
             writeBytes(dir + "/target", "");
             return ::symlink((dir + "/target").c_str(), lock.c_str()) == 0;
         },
         "it is a symbolic link, not a regular file"},
        {"a link to nothing",
         [](const std::string& dir, const std::string& lock) {
             return ::symlink((dir + "/nothing").c_str(), lock.c_str()) == 0;
         },
         "it is a symbolic link, not a regular file"},
        {"a socket",
         [](const std::string&, const std::string& lock) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // Copying at most one byte less than sun_path keeps the last byte of the zeroed
             // address as the terminator; a path too long for bind makes the setup fail.
             std::strncpy(address.sun_path, lock.c_str(), sizeof address.sun_path - 1);
             const bool made =
                 fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             // Closing the descriptor leaves the socket's entry in the folder, which is what the
             // lock then meets.
             if (fd >= 0) {
                 ::close(fd);
             }
             return made;
         },
         "it is a socket, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string lock = dir.file("scores.txt.lock");
        ASSERT_TRUE(c.make(dir.root(), lock));
        // The lock is attempted on construction; its outcome, error and problem are read back
        // afterwards.
        const FileLock taken(lock, 0);
        EXPECT_EQ(FileLock::Outcome::Unavailable, taken.outcome());
        EXPECT_NE(0, taken.error());
        EXPECT_EQ(c.problem, taken.problem());
    }
}

// A plain lock file, or none yet, is taken; the words are empty then.
TEST(FileLock, APlainLockFileIsTaken)
{
    TempDir dir;
    const FileLock fresh(dir.file("a.lock"), 0);
    EXPECT_EQ(FileLock::Outcome::Held, fresh.outcome());
    EXPECT_EQ("", fresh.problem());
    writeBytes(dir.file("b.lock"), "");
    const FileLock existing(dir.file("b.lock"), 0);
    EXPECT_EQ(FileLock::Outcome::Held, existing.outcome());
}

} // namespace
