/*
 * Tests TextLines, a bounded list of text lines read from and written to a file. Loading splits
 * the bytes at newlines and caps both line length and line count. It stops at a too-long line and
 * refuses anything but a regular file. Saving joins lines with newlines through a temporary file
 * that replaces the target. The save keeps the target's permissions, writes through symbolic
 * links, and leaves the old file whole on failure. removeStaleTemporaries deletes temporaries left
 * by dead processes. linesOf and makeLines convert between TextLines and plain vectors, and each
 * test works in its own TempDir.
 */
#include "core/data/TextLines.h"

#include "support/TempDir.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

using testsupport::readBytes;
using testsupport::TempDir;
using testsupport::writeBytes;
using Lines = std::vector<std::string>;

// Reads back only through lineCount and lineAt, so comparisons see what callers of the list see.
Lines linesOf(const TextLines& file)
{
    Lines out;
    for (std::size_t i = 0; i < file.lineCount(); ++i) {
        out.push_back(file.lineAt(i));
    }
    return out;
}

// Builds the list with append alone, so save tests start from known lines without reading any
// file.
TextLines makeLines(const Lines& lines)
{
    TextLines file;
    for (const std::string& line : lines) {
        file.append(line);
    }
    return file;
}

// 999 bytes is the longest line the cases below expect load to keep whole.
const std::string kLong999(999, 'q');

TEST(TextLines, LoadSplitsTheFileIntoLines)
{
    struct Case {
        const char* what;
        std::string bytes;
        Lines lines;
    };
    // Example: "a\n" followed by 5000 L's and "\nb" loads as "a" and the first 999 L's. The line
    // is cut to 999 bytes, and nothing after it, not even "b", is read.
    const Case cases[] = {
        {"empty line in the middle", "a\n\nb", {"a", "", "b"}},
        {"newline at the end adds an empty line", "x\n", {"x", ""}},
        {"empty file is one empty line", "", {""}},
        {"a lone newline is two empty lines", "\n", {"", ""}},
        {"carriage return is kept", "a\r\nb\r", {"a\r", "b\r"}},
        {"line ends at its first 0 byte", std::string("ab\0cd\nef", 8), {"ab", "ef"}},
        {"999 bytes fit", kLong999 + "\nz", {kLong999, "z"}},
        {"999 bytes at the end of the file", kLong999, {kLong999}},
        {"a longer line ends the reading", kLong999 + "rest\nz", {kLong999}},
        {"a 5000-byte line ends the reading",
         "a\n" + std::string(5000, 'L') + "\nb",
         {"a", std::string(999, 'L')}},
        {"all byte values but newline and 0",
         std::string("\x01\xff\x7f\x80\x0d", 5),
         {std::string("\x01\xff\x7f\x80\x0d", 5)}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        writeBytes(dir.file("f"), c.bytes);
        TextLines file;
        // Pre-filling the list checks that load replaces its contents instead of appending to
        // them.
        file.append("left over");
        ASSERT_TRUE(file.load(dir.file("f"))) << c.what;
        EXPECT_EQ(c.lines, linesOf(file)) << c.what;
    }
}

TEST(TextLines, SaveWritesLinesSeparatedByNewlinesWithNoneAfterTheLast)
{
    struct Case {
        Lines lines;
        std::string bytes;
    };
    // n lines give n-1 newlines, so both an empty list and one empty line save as an empty file.
    const Case cases[] = {
        {{"a", "", "b"}, "a\n\nb"}, {{"x"}, "x"}, {{""}, ""}, {{}, ""}, {{"", ""}, "\n"},
        {{"c\r", "d"}, "c\r\nd"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        ASSERT_TRUE(makeLines(c.lines).save(dir.file("f")));
        EXPECT_EQ(c.bytes, readBytes(dir.file("f")));
        // An empty list is not read back, because an empty file loads as one empty line.
        if (!c.lines.empty()) {
            TextLines back;
            ASSERT_TRUE(back.load(dir.file("f")));
            EXPECT_EQ(c.lines, linesOf(back)) << "n lines saved read back as n lines";
        }
    }
    // Only "f" is left after every case, so no save leaves its temporary file.
    EXPECT_EQ(std::set<std::string>{"f"}, dir.entries()) << "no temporary file left behind";
}

TEST(TextLines, LineAtPastTheEndIsOneSpace)
{
    TextLines file = makeLines({"a", ""});
    EXPECT_EQ("", file.lineAt(1));
    // Past the end, lineAt gives a single space, which tells it apart from a real empty line such
    // as index 1.
    EXPECT_EQ(" ", file.lineAt(2));
    EXPECT_EQ(" ", file.lineAt(1000));
    EXPECT_EQ(" ", TextLines().lineAt(0));
}

TEST(TextLines, SetLineReplacesExistingLinesOnly)
{
    TextLines file = makeLines({"a", "b"});
    file.setLine(1, "B");
    // Index 2 equals lineCount, so this call is ignored and the list does not grow.
    file.setLine(2, "C");
    EXPECT_EQ((Lines{"a", "B"}), linesOf(file));
    file.clear();
    EXPECT_EQ(0u, file.lineCount());
}

TEST(TextLines, LoadFailsWithAnEmptyListWhenTheFileCannotBeRead)
{
    TempDir dir;
    // A missing file and a directory both fail, and the old content is cleared either way.
    for (const std::string& path : {dir.file("missing"), dir.root()}) {
        TextLines file = makeLines({"old"});
        EXPECT_FALSE(file.load(path)) << path;
        EXPECT_EQ(0u, file.lineCount()) << path;
    }
}

TEST(TextLines, SaveReplacesALongerFileWhole)
{
    TempDir dir;
    // The old 3000 bytes must not survive past "new", so save may not overwrite in place and leave
    // a tail.
    writeBytes(dir.file("f"), std::string(3000, 'o'));
    ASSERT_TRUE(makeLines({"new"}).save(dir.file("f")));
    EXPECT_EQ("new", readBytes(dir.file("f")));
}

TEST(TextLines, SaveKeepsThePermissionsOfTheFileItReplaces)
{
    TempDir dir;
    writeBytes(dir.file("f"), "old");
    ASSERT_EQ(0, ::chmod(dir.file("f").c_str(), 0640));
    ASSERT_TRUE(makeLines({"new"}).save(dir.file("f")));
    struct stat st;
    ASSERT_EQ(0, ::stat(dir.file("f").c_str(), &st));
    // The 07777 mask compares the permission bits, including setuid, setgid and sticky, without
    // the file type.
    EXPECT_EQ(0640u, st.st_mode & 07777u);
}

TEST(TextLines, SaveThroughASymbolicLinkWritesTheFileItPointsTo)
{
    TempDir dir;
    writeBytes(dir.file("real"), "old");
    // The relative target "real" resolves against the link's own directory.
    ASSERT_EQ(0, ::symlink("real", dir.file("link").c_str()));
    ASSERT_TRUE(makeLines({"new"}).save(dir.file("link")));
    struct stat st;
    ASSERT_EQ(0, ::lstat(dir.file("link").c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_EQ("new", readBytes(dir.file("real")));
    // No third entry appears, and the link is not replaced by a regular file.
    EXPECT_EQ((std::set<std::string>{"link", "real"}), dir.entries());
}

TEST(TextLines, SaveFailsWithoutTouchingAnythingWhenTheDirectoryDoesNotExist)
{
    TempDir dir;
    EXPECT_FALSE(makeLines({"a"}).save(dir.file("no/such/dir/f")));
    // Not even a temporary file is made anywhere in the test directory.
    EXPECT_TRUE(dir.entries().empty());
}

TEST(TextLines, SaveOverADirectoryFailsAndRemovesItsTemporaryFile)
{
    TempDir dir;
    ASSERT_EQ(0, ::mkdir(dir.file("d").c_str(), 0700));
    EXPECT_FALSE(makeLines({"a"}).save(dir.file("d")));
    // Only "d" remains, so the failed save leaves no temporary file beside the directory.
    EXPECT_EQ(std::set<std::string>{"d"}, dir.entries());
}

TEST(TextLines, SaveInAReadOnlyDirectoryFailsAndKeepsTheOldFile)
{
    TempDir dir;
    writeBytes(dir.file("f"), "old");
    ASSERT_EQ(0, ::chmod(dir.root().c_str(), 0555));
    // Tries to create a file in the now read-only directory. Success means permission checks do
    // not apply to this process, so the test skips.
    const int probe = ::open(dir.file("probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (probe >= 0) {
        ::close(probe);
        ::unlink(dir.file("probe").c_str());
        GTEST_SKIP() << "running with rights that write into read-only directories (root); "
                        "SaveThatRunsOutOfSpaceFailsAndKeepsTheOldFile covers a failed save";
    }
    EXPECT_FALSE(makeLines({"new"}).save(dir.file("f")));
    EXPECT_EQ("old", readBytes(dir.file("f")));
    EXPECT_EQ(std::set<std::string>{"f"}, dir.entries());
}

// A write that fails half way (here: the file size limit, which binds root as well, standing in
// for a full disk) leaves the old file as it was and no temporary file behind.
TEST(TextLines, SaveThatRunsOutOfSpaceFailsAndKeepsTheOldFile)
{
    TempDir dir;
    writeBytes(dir.file("f"), "old contents");

    struct rlimit saved;
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
    // Ignoring SIGXFSZ makes a write past RLIMIT_FSIZE fail with an error instead of killing the
    // test process.
    void (*savedHandler)(int) = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 100;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &limited));
    // The 200-byte line exceeds the 100-byte limit. The limit and the handler are restored before
    // any check, so gtest's own output is not bound by them.
    const bool saved200 = makeLines({std::string(200, 'n')}).save(dir.file("f"));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, savedHandler);

    EXPECT_FALSE(saved200);
    EXPECT_EQ("old contents", readBytes(dir.file("f")));
    EXPECT_EQ(std::set<std::string>{"f"}, dir.entries());
}

// Things that are not regular files, each made at a path, with its file type.
struct SpecialFile {
    // Names the kind of file in test messages.
    const char* what;
    std::function<bool(const std::string&)> make; // false when this system does not allow it
    // The S_IFMT bits that lstat must still report for the path after the test.
    mode_t type;
};

// Binding an AF_UNIX stream socket to the path creates a socket file there. The path must fit
// sun_path with its terminating 0, hence the >= check.
bool makeSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::strcpy(address.sun_path, path.c_str());
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd); // the socket file stays
    return bound;
}

const std::vector<SpecialFile>& specialFiles()
{
    // Built once and shared by both tests below. Each test skips an entry whose make returns
    // false, as the character device does without privilege.
    static const std::vector<SpecialFile> files = {
        {"a FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, S_IFIFO},
        {"a directory", [](const std::string& p) { return ::mkdir(p.c_str(), 0700) == 0; }, S_IFDIR},
        {"a socket", makeSocket, S_IFSOCK},
        // The null device's numbers; making one needs root (and a system that allows it).
        {"a character device",
         [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
         S_IFCHR},
    };
    return files;
}

mode_t typeOf(const std::string& path)
{
    struct stat st;
    // lstat does not follow a link. A missing path gives 0, which matches none of the expected
    // types.
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// A save never replaces anything but a regular file, whether the path names it or links to it.
TEST(TextLines, SaveLeavesAnythingButARegularFileAsItIs)
{
    for (const SpecialFile& special : specialFiles()) {
        // Each kind is tried by its own name and through a symbolic link "link" pointing to
        // "thing".
        for (const bool throughLink : {false, true}) {
            TempDir dir;
            if (!special.make(dir.file("thing"))) {
                std::printf("(%s cannot be made here: not tested)\n", special.what);
                continue;
            }
            std::string path = dir.file("thing");
            if (throughLink) {
                ASSERT_EQ(0, ::symlink("thing", dir.file("link").c_str()));
                path = dir.file("link");
            }
            const std::set<std::string> before = dir.entries();
            // Clearing errno first means the EINVAL check proves that save itself set it.
            errno = 0;
            EXPECT_FALSE(makeLines({"new"}).save(path)) << special.what << (throughLink ? " by a link" : "");
            EXPECT_EQ(EINVAL, errno) << special.what;
            // The check uses "thing", not path, so the target itself is checked even when the save
            // went through the link.
            EXPECT_EQ(special.type, typeOf(dir.file("thing"))) << special.what << " is still there";
            EXPECT_EQ(before, dir.entries()) << special.what << ": nothing replaced, no temporary file";
        }
    }
}

// Reading opens nothing that could block: run in a child process that a watchdog alarm ends if
// the load hangs.
TEST(TextLinesDeathTest, LoadRefusesAnythingButARegularFileWithoutBlocking)
{
    // EXPECT_EXIT runs the body in a child process. alarm(5) kills that child with SIGALRM if an
    // open blocks, for example on a FIFO, so a hang shows up as a wrong exit instead of stalling
    // the suite. Exit code 0 means the load failed and emptied the list.
    for (const SpecialFile& special : specialFiles()) {
        for (const bool throughLink : {false, true}) {
            TempDir dir;
            if (!special.make(dir.file("thing"))) {
                continue;
            }
            std::string path = dir.file("thing");
            if (throughLink) {
                ASSERT_EQ(0, ::symlink("thing", dir.file("link").c_str()));
                path = dir.file("link");
            }
            EXPECT_EXIT(
                {
                    ::alarm(5);
                    TextLines file = makeLines({"old"});
                    const bool loaded = file.load(path);
                    std::_Exit(!loaded && file.lineCount() == 0 ? 0 : 1);
                },
                ::testing::ExitedWithCode(0), "")
                << special.what << (throughLink ? " by a link" : "");
            // Checked in the parent, after the child ran the load, that the special file kept its
            // type.
            EXPECT_EQ(special.type, typeOf(dir.file("thing"))) << special.what;
        }
    }
}

// Bytes this thread has read from files so far, or -1 where the system does not tell.
long long bytesRead()
{
    // /proc/thread-self/io exists on Linux. Where it is missing, -1 makes the test skip the
    // byte-count check.
    std::FILE* io = std::fopen("/proc/thread-self/io", "r");
    if (io == nullptr) {
        return -1;
    }
    long long rchar = -1;
    // rchar, the bytes this thread has read so far, is the first field of the file.
    if (std::fscanf(io, "rchar: %lld", &rchar) != 1) {
        rchar = -1;
    }
    std::fclose(io);
    return rchar;
}

// However large the file, a load keeps at most its bound of lines and reads little more than
// those lines' bytes.
TEST(TextLines, LoadReadsNoMoreThanItsBoundOfLines)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t maxLines;
        std::size_t lines;
    };
    // 10 << 20 is 10485760 newlines, each one an empty line.
    const std::string tenMbOfNewlines(10u << 20, '\n');
    std::string fullLines;
    for (int i = 0; i < 10000; ++i) {
        // Each line is exactly the maximum length plus its newline, so every line is kept whole.
        fullLines += std::string(TextLines::MAX_LINE_LENGTH, 'w') + "\n";
    }
    const Case cases[] = {
        {"10 MB of newlines", tenMbOfNewlines, TextLines::MAX_LINES, TextLines::MAX_LINES},
        {"10 MB of newlines, 20 lines wanted", tenMbOfNewlines, 20, 20},
        {"10 MB of full lines", fullLines, TextLines::MAX_LINES, TextLines::MAX_LINES},
        {"more than the most there is", tenMbOfNewlines, 5 * TextLines::MAX_LINES, TextLines::MAX_LINES},
        {"a short file is read whole", "a\nb", 20, 2},
    };
    TempDir dir;
    for (const Case& c : cases) {
        writeBytes(dir.file("f"), c.bytes);
        TextLines file;
        const long long start = bytesRead();
        ASSERT_TRUE(file.load(dir.file("f"), c.maxLines)) << c.what;
        const long long read = bytesRead() - start;
        EXPECT_EQ(c.lines, file.lineCount()) << c.what;
        if (start >= 0) {
            // Each kept line costs at most MAX_LINE_LENGTH + 1 bytes with its newline, plus 64 KiB
            // of read-ahead. For 20 lines the limit is 20 * (MAX_LINE_LENGTH + 1) + 65536 bytes.
            const long long bound = static_cast<long long>(c.lines * (TextLines::MAX_LINE_LENGTH + 1));
            EXPECT_LE(read, bound + 64 * 1024) << c.what << ": the lines and a read-ahead buffer at most";
        }
    }
}

} // namespace

namespace
{

// Leftovers of saves whose process died: removed when their process is gone, and only those.
TEST(TextLines, RemovesTheTemporaryFilesOfSavesWhoseProcessIsGone)
{
    TempDir dir;
    // The child exits at once, and after waitpid reaps it, its pid names a process that is gone.
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) {
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(gone, ::waitpid(gone, &status, 0));
    const std::string dead = std::to_string(gone);
    const std::string alive = std::to_string(::getpid());

    // Every name here must survive. They are the running process's own temporaries, names that
    // only resemble the "file.tmpPID" and "file.tmpPID.N" forms, and another file's temporary.
    const std::set<std::string> kept = {
        "scores.txt",
        "scores.txt.tmp" + alive,        // a save going on now
        "scores.txt.tmp" + alive + ".2", // likewise
        "scores.txt.tmpx" + dead,        // not a name a save makes
        "scores.txt.tmp" + dead + ".",   // likewise
        "scores.txt.tmp" + dead + "a",   // likewise
        "other.txt.tmp" + dead,          // another file's
    };
    for (const std::string& name : kept) {
        writeBytes(dir.file(name), "x");
    }
    // A directory with the dead process's temporary name is kept, so only regular files are
    // removed.
    ASSERT_EQ(0, ::mkdir(dir.file("scores.txt.tmp" + dead + ".7").c_str(), 0700)); // not a file
    writeBytes(dir.file("scores.txt.tmp" + dead), "half a table");
    writeBytes(dir.file("scores.txt.tmp" + dead + ".1"), "half a table");

    // The count covers the two removed files: tmp followed by the dead pid, and the same name
    // followed by ".1".
    EXPECT_EQ(2, TextLines::removeStaleTemporaries(dir.file("scores.txt")));
    std::set<std::string> expected = kept;
    expected.insert("scores.txt.tmp" + dead + ".7");
    EXPECT_EQ(expected, dir.entries());
}

} // namespace
