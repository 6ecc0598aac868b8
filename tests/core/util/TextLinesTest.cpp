/*
 * Exercises TextLines against real files in a temporary directory. Loading splits on newlines,
 * ends each line at its first 0 byte, and stops reading at the first line longer than 999 bytes,
 * keeping only its first 999 bytes. Saving joins lines with newlines, with none after the last. A
 * save replaces the target whole, keeps its permissions and writes through symbolic links. A
 * failed save leaves the old file as it was and no extra file behind.
 */
#include "core/data/TextLines.h"

#include "TempDir.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace
{

using testsupport::readBytes;
using testsupport::TempDir;
using testsupport::writeBytes;
using Lines = std::vector<std::string>;

// Reads every line back through lineAt, so comparisons see exactly what callers of the public read
// path would get.
Lines linesOf(const TextLines& file)
{
    Lines out;
    for (std::size_t i = 0; i < file.lineCount(); ++i) {
        out.push_back(file.lineAt(i));
    }
    return out;
}

TextLines makeLines(const Lines& lines)
{
    TextLines file;
    for (const std::string& line : lines) {
        file.append(line);
    }
    return file;
}

// 999 is the longest line load keeps whole; the cases below put lines at that length and past it.
const std::string kLong999(999, 'q');

TEST(TextLines, LoadSplitsTheFileIntoLines)
{
    struct Case {
        const char* what;
        std::string bytes;
        Lines lines;
    };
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
        writeBytes(dir.path("f"), c.bytes);
        TextLines file;
        // A line added before load, which no case expects, shows that load replaces the list
        // rather than extending it.
        file.append("left over");
        ASSERT_TRUE(file.load(dir.path("f"))) << c.what;
        EXPECT_EQ(c.lines, linesOf(file)) << c.what;
    }
}

TEST(TextLines, SaveWritesLinesSeparatedByNewlinesWithNoneAfterTheLast)
{
    struct Case {
        Lines lines;
        std::string bytes;
    };
    const Case cases[] = {
        {{"a", "", "b"}, "a\n\nb"}, {{"x"}, "x"}, {{""}, ""}, {{}, ""}, {{"", ""}, "\n"},
        {{"c\r", "d"}, "c\r\nd"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        ASSERT_TRUE(makeLines(c.lines).save(dir.path("f")));
        EXPECT_EQ(c.bytes, readBytes(dir.path("f")));
        // An empty list and a single empty line both save as an empty file, which loads back as
        // one empty line, so only non-empty lists round-trip.
        if (!c.lines.empty()) {
            TextLines back;
            ASSERT_TRUE(back.load(dir.path("f")));
            EXPECT_EQ(c.lines, linesOf(back)) << "n lines saved read back as n lines";
        }
    }
    // After all the saves, only the target name remains in the directory.
    EXPECT_EQ(std::set<std::string>{"f"}, dir.entries()) << "no temporary file left behind";
}

TEST(TextLines, LineAtPastTheEndIsOneSpace)
{
    TextLines file = makeLines({"a", ""});
    EXPECT_EQ("", file.lineAt(1));
    EXPECT_EQ(" ", file.lineAt(2));
    EXPECT_EQ(" ", file.lineAt(1000));
    // Any index at or past lineCount, even on an empty list, gives a single space rather than
    // failing.
    EXPECT_EQ(" ", TextLines().lineAt(0));
}

TEST(TextLines, SetLineReplacesExistingLinesOnly)
{
    TextLines file = makeLines({"a", "b"});
    file.setLine(1, "B");
    // Index 2 equals lineCount, so this call changes nothing and does not append.
    file.setLine(2, "C");
    EXPECT_EQ((Lines{"a", "B"}), linesOf(file));
    file.clear();
    EXPECT_EQ(0u, file.lineCount());
}

TEST(TextLines, LoadFailsWithAnEmptyListWhenTheFileCannotBeRead)
{
    TempDir dir;
    // Both a missing path and a directory fail to load, and each failure empties the list instead
    // of keeping "old".
    for (const std::string& path : {dir.path("missing"), dir.root()}) {
        TextLines file = makeLines({"old"});
        EXPECT_FALSE(file.load(path)) << path;
        EXPECT_EQ(0u, file.lineCount()) << path;
    }
}

TEST(TextLines, SaveReplacesALongerFileWhole)
{
    TempDir dir;
    writeBytes(dir.path("f"), std::string(3000, 'o'));
    ASSERT_TRUE(makeLines({"new"}).save(dir.path("f")));
    EXPECT_EQ("new", readBytes(dir.path("f")));
}

TEST(TextLines, SaveKeepsThePermissionsOfTheFileItReplaces)
{
    TempDir dir;
    writeBytes(dir.path("f"), "old");
    ASSERT_EQ(0, ::chmod(dir.path("f").c_str(), 0640));
    ASSERT_TRUE(makeLines({"new"}).save(dir.path("f")));
    struct stat st;
    ASSERT_EQ(0, ::stat(dir.path("f").c_str(), &st));
    // Masking with 07777 keeps only the permission, setuid, setgid and sticky bits, so the
    // file-type bits play no part in the comparison.
    EXPECT_EQ(0640u, st.st_mode & 07777u);
}

TEST(TextLines, SaveThroughASymbolicLinkWritesTheFileItPointsTo)
{
    TempDir dir;
    writeBytes(dir.path("real"), "old");
    // The relative target "real" resolves against the link's own directory.
    ASSERT_EQ(0, ::symlink("real", dir.path("link").c_str()));
    ASSERT_TRUE(makeLines({"new"}).save(dir.path("link")));
    struct stat st;
    ASSERT_EQ(0, ::lstat(dir.path("link").c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_EQ("new", readBytes(dir.path("real")));
    EXPECT_EQ((std::set<std::string>{"link", "real"}), dir.entries());
}

TEST(TextLines, SaveFailsWithoutTouchingAnythingWhenTheDirectoryDoesNotExist)
{
    TempDir dir;
    // Nothing is created in the existing directory, neither a missing intermediate directory nor
    // any temporary file.
    EXPECT_FALSE(makeLines({"a"}).save(dir.path("no/such/dir/f")));
    EXPECT_TRUE(dir.entries().empty());
}

TEST(TextLines, SaveOverADirectoryFailsAndRemovesItsTemporaryFile)
{
    TempDir dir;
    ASSERT_EQ(0, ::mkdir(dir.path("d").c_str(), 0700));
    EXPECT_FALSE(makeLines({"a"}).save(dir.path("d")));
    EXPECT_EQ(std::set<std::string>{"d"}, dir.entries());
}

TEST(TextLines, SaveInAReadOnlyDirectoryFailsAndKeepsTheOldFile)
{
    TempDir dir;
    writeBytes(dir.path("f"), "old");
    ASSERT_EQ(0, ::chmod(dir.root().c_str(), 0555));
    // Creating a probe file shows whether mode 0555 really blocks this process; if the probe
    // succeeds, the expected failure cannot happen, so the test is skipped.
    const int probe = ::open(dir.path("probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (probe >= 0) {
        ::close(probe);
        ::unlink(dir.path("probe").c_str());
        GTEST_SKIP() << "running with rights that write into read-only directories (root); "
                        "SaveThatRunsOutOfSpaceFailsAndKeepsTheOldFile covers a failed save";
    }
    EXPECT_FALSE(makeLines({"new"}).save(dir.path("f")));
    EXPECT_EQ("old", readBytes(dir.path("f")));
    EXPECT_EQ(std::set<std::string>{"f"}, dir.entries());
}

// A write that fails half way (here: the file size limit, which binds root as well, standing in
// for a full disk) leaves the old file as it was and no temporary file behind.
TEST(TextLines, SaveThatRunsOutOfSpaceFailsAndKeepsTheOldFile)
{
    TempDir dir;
    writeBytes(dir.path("f"), "old contents");

    struct rlimit saved;
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
    // SIGXFSZ is ignored, so exceeding the limit makes the write fail with an error instead of
    // ending the test process.
    void (*savedHandler)(int) = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // 100 bytes is below the single 200-byte line, so the save must fail part way, yet it leaves
    // room for the write to begin.
    limited.rlim_cur = 100;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &limited));
    // The result is stored and the old limit and handler restored before any check, so later
    // writes in the process run under the original limit.
    const bool saved200 = makeLines({std::string(200, 'n')}).save(dir.path("f"));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, savedHandler);

    EXPECT_FALSE(saved200);
    EXPECT_EQ("old contents", readBytes(dir.path("f")));
    EXPECT_EQ(std::set<std::string>{"f"}, dir.entries());
}

} // namespace
