/*
 * Tests the replay file format and the replay folder. ReplayFile::encode lays out a fixed header,
 * then the input stream written by StreamWriter, then a CRC-32 trailer. decode and load check
 * these parts and report a Status with a reason string that the tests search for. The folder tests
 * pin the time zone to UTC, then check file names built from date and score and which recordings
 * prune keeps. A last test runs an external header reader on files written here, so both readers
 * are held to one layout.
 */
#include "core/replay/ReplayFile.h"

#include "core/replay/ReplayFolder.h"
#include "core/replay/ReplayStream.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::TempDir;

namespace
{

// Two frames with the same controls give a short stream whose frame count is 2. The rules
// fingerprint, character and score are set directly.
ReplayFile sample()
{
    StreamWriter w;
    w.ticks(1000);
    w.seconds(1700000000);
    w.controls(4);
    w.frameEnd();
    w.ticks(1033);
    w.controls(4);
    w.frameEnd();
    ReplayFile f;
    f.rules = 0xA1B2C3D4u;
    f.character = 3;
    f.score = 412;
    f.frames = w.frames();
    f.stream = w.bytes();
    return f;
}

TEST(ReplayFileTest, HeaderIsLittleEndianWithoutPadding)
{
    const std::vector<std::uint8_t> b = sample().encode();
    const std::vector<std::uint8_t> head(b.begin(), b.begin() + 23);
    // The header traced: 4 magic bytes, a two-byte version 1, the rules fingerprint D4 C3 B2 A1 at
    // bytes 6 to 9, the character at 10, the score 412 = 0x019C as 9C 01 00 00 at 11 to 14, the
    // frame count 2 at 15 to 18, and the stream length at 19 to 22.
    const std::vector<std::uint8_t> want = {'H',  'X', 'R', 'P', 1, 0, 0xD4, 0xC3, 0xB2, 0xA1, 3, 0x9C,
                                            0x01, 0,   0,   2,   0, 0, 0,    0,    0,    0,    0};
    std::vector<std::uint8_t> expected = want;
    // This relies on the sample stream being under 256 bytes long, so its length fills only byte
    // 19 and the other three length bytes stay 0.
    expected[19] = static_cast<std::uint8_t>(sample().stream.size());
    EXPECT_EQ(expected, head);
    EXPECT_EQ(23u + sample().stream.size() + 4u, b.size());
    // The last four bytes are the little-endian CRC-32 of everything before them, header and
    // stream alike.
    EXPECT_EQ(crc32(b.data(), b.size() - 4),
              static_cast<std::uint32_t>(b[b.size() - 4] | b[b.size() - 3] << 8 | b[b.size() - 2] << 16 |
                                         static_cast<std::uint32_t>(b[b.size() - 1]) << 24));
}

TEST(ReplayFileTest, Crc32IsZlibs)
{
    const std::string text = "123456789";
    // 0xCBF43926 is the standard CRC-32 check value of the ASCII digits "123456789".
    EXPECT_EQ(0xCBF43926u, crc32(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(ReplayFileTest, DecodesWhatItEncodes)
{
    const ReplayFile f = sample();
    ReplayFile back;
    std::string why;
    ASSERT_EQ(ReplayFile::OK, ReplayFile::decode(f.encode(), back, why)) << why;
    EXPECT_EQ(f.rules, back.rules);
    EXPECT_EQ(f.character, back.character);
    EXPECT_EQ(f.score, back.score);
    EXPECT_EQ(f.frames, back.frames);
    EXPECT_EQ(f.stream, back.stream);
}

TEST(ReplayFileTest, RefusesDamagedFilesWithAReason)
{
    const std::vector<std::uint8_t> good = sample().encode();
    // changed edits one byte and leaves the old checksum in place. reencoded builds the file
    // through encode, so its checksum matches and decode has to reject the bad field on its own.
    auto changed = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> b = good;
        b[at] = value;
        return b;
    };
    auto reencoded = [](auto change) {
        ReplayFile f = sample();
        change(f);
        return f.encode();
    };
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        ReplayFile::Status status;
        const char* reason;
    } cases[] = {
        {"empty", {}, ReplayFile::MALFORMED, "empty"},
        {"another kind of file", changed(0, 'G'), ReplayFile::MALFORMED, "not a Helixir replay"},
        {"cut in the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 12),
         ReplayFile::MALFORMED, "cut short"},
        {"cut in the stream", std::vector<std::uint8_t>(good.begin(), good.end() - 6), ReplayFile::MALFORMED,
         "cut short"},
        {"bytes after the end",
         [&] {
             std::vector<std::uint8_t> b = good;
             b.push_back(0);
             return b;
         }(),
         ReplayFile::MALFORMED, "after its end"},
        {"a changed score", changed(11, 0x9D), ReplayFile::MALFORMED, "checksum"},
        {"a changed checksum", changed(good.size() - 1, static_cast<std::uint8_t>(good.back() ^ 1)),
         ReplayFile::MALFORMED, "checksum"},
        {"a newer version", changed(4, 2), ReplayFile::OTHER_RULES, "version 2"},
        {"no such character", reencoded([](ReplayFile& f) { f.character = 7; }), ReplayFile::MALFORMED,
         "character"},
        {"frames not those of the stream", reencoded([](ReplayFile& f) { f.frames = 3; }),
         ReplayFile::MALFORMED, "damaged"},
        {"a broken stream", reencoded([](ReplayFile& f) { f.stream.push_back(0x80); }), ReplayFile::MALFORMED,
         "damaged"},
    };
    // Byte 11 is the score's low byte (0x9C), so 0x9D makes score 413 under the old checksum.
    // Changing byte 4 also breaks the checksum, yet the answer expected is OTHER_RULES naming
    // version 2, so the version is judged before the checksum. A lone 0x80 added to the stream is
    // a malformed stream, so that file passes the checksum and fails on its contents.
    for (const auto& c : cases) {
        ReplayFile out;
        std::string why;
        EXPECT_EQ(c.status, ReplayFile::decode(c.bytes, out, why)) << c.what;
        EXPECT_NE(std::string::npos, why.find(c.reason)) << c.what << ": " << why;
    }
}

TEST(ReplayFileTest, ReadsOnlyRegularFilesOfBoundedSize)
{
    TempDir dir;
    const std::string fifo = dir.file("fifo");
    // A FIFO with no writer and an oversized file must both be refused. truncate makes the large
    // file kMaxFileSize + 1 bytes long although only 4 bytes were written.
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const std::string huge = dir.file("huge.hxr");
    {
        std::ofstream(huge) << "HXRP";
    }
    ASSERT_EQ(0, truncate(huge.c_str(), static_cast<off_t>(ReplayFile::kMaxFileSize) + 1));
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {dir.file("missing.hxr"), "No such file"},
        {dir.file(""), "not a regular file"},
        {fifo, "not a regular file"},
        {huge, "larger than a replay"},
    };
    for (const auto& c : cases) {
        ReplayFile out;
        std::string why;
        // Each case is expected to fail as UNREADABLE, before the rules value 0 passed here would
        // be compared.
        EXPECT_EQ(ReplayFile::UNREADABLE, ReplayFile::load(c.path, 0, out, why)) << c.path;
        EXPECT_NE(std::string::npos, why.find(c.reason)) << c.path << ": " << why;
    }
}

TEST(ReplayFileTest, RefusesARecordingOfOtherRules)
{
    TempDir dir;
    std::string why;
    ASSERT_TRUE(writeFileAtomically(dir.file("a.hxr"), sample().encode(), why)) << why;
    ReplayFile out;
    EXPECT_EQ(ReplayFile::OK, ReplayFile::load(dir.file("a.hxr"), sample().rules, out, why)) << why;
    EXPECT_EQ(ReplayFile::OTHER_RULES, ReplayFile::load(dir.file("a.hxr"), sample().rules + 1, out, why));
    EXPECT_NE(std::string::npos, why.find("other rules")) << why;

    // The fingerprints in hex, as tools/replay-header.py prints them.
    ReplayFile other = sample();
    other.rules = 0x00c0ffee;
    ASSERT_TRUE(writeFileAtomically(dir.file("b.hxr"), other.encode(), why)) << why;
    EXPECT_EQ(ReplayFile::OTHER_RULES, ReplayFile::load(dir.file("b.hxr"), 0xbeef0042u, out, why));
    // The message gives the recorded fingerprint before the current one, each as eight lowercase
    // hex digits with leading zeros kept.
    EXPECT_EQ("recorded by other rules of the game (fingerprint 00c0ffee, these rules beef0042)", why);
}

TEST(ReplayFolderTest, NamesSortByTimeAndShowTheScore)
{
    // The expected names depend on the time zone, so TZ is fixed to UTC and tzset rereads it
    // before fileName is called.
    setenv("TZ", "UTC", 1);
    tzset();
    // Names are date, time and score. The score is padded to five digits (412 becomes 00412), and
    // wider scores keep all their digits.
    EXPECT_EQ("20231114-221320-00412.hxr", replayfolder::fileName(1700000000, 412));
    EXPECT_EQ("20231114-221320-123456.hxr", replayfolder::fileName(1700000000, 123456));
    const struct {
        const char* name;
        bool ours;
        std::uint32_t score;
    } cases[] = {
        {"20231114-221320-00412.hxr", true, 412},      {"20231114-221320-00412-3.hxr", true, 412},
        {"20231114-221320-99999999999.hxr", false, 0}, {"2023114-221320-00412.hxr", false, 0},
        {"20231114-221320-00412.hxr.tmp", false, 0},   {"notes.txt", false, 0},
    };
    // A "-3" suffix before .hxr still parses as one of ours with the same score. 99999999999
    // exceeds the largest 32-bit value, and a seven-digit date and a .tmp ending are also
    // rejected.
    for (const auto& c : cases) {
        std::uint32_t score = 0;
        EXPECT_EQ(c.ours, replayfolder::parseName(c.name, score)) << c.name;
        if (c.ours) {
            EXPECT_EQ(c.score, score) << c.name;
        }
    }
}

TEST(ReplayFolderTest, KeepsTheTablesGamesAndTheLatestOthers)
{
    setenv("TZ", "UTC", 1);
    tzset();
    TempDir dir;
    std::vector<std::string> names;
    // 30 games, one a minute, scoring 10, 20, ... 300; and a file of the player's own.
    for (int i = 0; i < 30; ++i) {
        names.push_back(
            replayfolder::fileName(1700000000 + 60 * i, static_cast<std::uint32_t>(10 * (i + 1))));
        std::ofstream(dir.file(names.back())) << "x";
    }
    std::ofstream(dir.file("mine.txt")) << "x";
    // The table holds the scores of games 0 and 1 (twice: a copy scored the same), and one of
    // a game whose replay is gone.
    const std::vector<std::uint32_t> table = {10, 20, 20, 5000};
    // Kept takes the table's scores, an empty string, the time just after the last game, and 20.
    // Files 10 to 29 are the latest 20, and files 0 and 1 carry table scores 10 and 20, so only
    // files 2 to 9 go. The second 20 in the table keeps no extra file, and 5000 matches none.
    const std::vector<std::string> removed =
        replayfolder::prune(dir.root(), replayfolder::Kept{table, "", 1700000000 + 60 * 30, 20});

    std::vector<std::string> expectRemoved(names.begin() + 2, names.begin() + 10);
    std::vector<std::string> got = removed;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(expectRemoved, got);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool kept = i < 2 || i >= 10;
        EXPECT_EQ(kept, access(dir.file(names[i]).c_str(), F_OK) == 0) << names[i];
    }
    // mine.txt does not parse as a replay name, so prune leaves it alone.
    EXPECT_EQ(0, access(dir.file("mine.txt").c_str(), F_OK));
}

} // namespace

namespace
{

// The reader script in tools/ (another language, the same layout).
TEST(ReplayHeaderScriptTest, PrintsTheHeaderATestWrote)
{
#ifndef HELIXIR_PYTHON
    GTEST_SKIP() << "no Python on this machine, or a cross build";
#else
    TempDir dir;
    ReplayFile f = sample();
    // 70000 needs more than 16 bits, so the script must read the score as four bytes.
    f.score = 70000;
    std::string why;
    ASSERT_TRUE(writeFileAtomically(dir.file("a.hxr"), f.encode(), why)) << why;
    std::vector<std::uint8_t> damaged = f.encode();
    // Flipping a bit of byte 12, the score's second byte, leaves a well-formed header whose
    // checksum no longer matches.
    damaged[12] ^= 1;
    ASSERT_TRUE(writeFileAtomically(dir.file("b.hxr"), damaged, why)) << why;

    auto run = [&](const std::string& file, int& status) {
        // 2>&1 merges the script's error output into what popen reads, so error text shows up in
        // the compared output. WEXITSTATUS then gives the script's exit code.
        const std::string command = std::string(HELIXIR_PYTHON) + " " + HELIXIR_SOURCE_DIR +
                                    "/tools/replay-header.py " + dir.file(file) + " 2>&1";
        std::string out;
        if (FILE* p = popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, p)) {
                out += buffer;
            }
            status = WEXITSTATUS(pclose(p));
        }
        return out;
    };
    // Starting at -1 means a popen that fails leaves a status that the check against 0 rejects.
    int status = -1;
    EXPECT_EQ("version: 1\n"
              "rules: a1b2c3d4\n"
              "character: 3 (Strength)\n"
              "score: 70000\n"
              "frames: 2 (0.1 s)\n"
              "stream: " +
                  std::to_string(f.stream.size()) +
                  " bytes\n"
                  "checksum: ok\n",
              run("a.hxr", status));
    EXPECT_EQ(0, status);
    EXPECT_NE(std::string::npos, run("b.hxr", status).find("damaged: the checksum does not match"));
    EXPECT_EQ(1, status);
#endif
}

} // namespace
