/*
 * Checks the score table in memory and on disk: the fresh table, where insert places a new result,
 * how load reads scrambled lines as ten names then ten scores, and that a saved table loads back
 * unchanged. Table-driven cases either fill a ScoreFile with setTable or write a file through
 * writeScrambled, then compare the whole table with tableOf in one expectation. Each disk test
 * works in its own TempDir, and some check its entries to show that a load or a failed save leaves
 * no file behind.
 */
#include "core/data/ScoreFile.h"

#include "ScoreTables.h"
#include "support/TempDir.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace
{

using testsupport::Entry;
using testsupport::Table;
using testsupport::tableOf;
using testsupport::TempDir;

// Copies a Table into the file's name and score arrays slot by slot, bypassing insert so that any
// order, unordered included, can be set up; the Table must hold at least SCORE_COUNT entries, as
// table[i] is read for every slot.
void setTable(ScoreFile& file, const Table& table)
{
    for (std::size_t i = 0; i < ScoreFile::SCORE_COUNT; ++i) {
        file.names[i] = table[i].first;
        file.scores[i] = table[i].second;
    }
}

// Writes a file whose lines decode to the given texts.
void writeScrambled(const std::string& path, const std::vector<std::string>& texts)
{
    // One scrambler encodes every text in turn, so a test can state a file's contents as the plain
    // lines load should decode.
    TextScrambler scrambler;
    TextLines lines;
    for (const std::string& text : texts) {
        lines.append(scrambler.encode(text));
    }
    ASSERT_TRUE(lines.save(path));
}

// The fresh table, used both as the expected result of a failed or empty load and as a before and
// after table in the insert cases.
const Table kDefault(ScoreFile::SCORE_COUNT, Entry("AAA", 0));

TEST(ScoreFile, StartsAsTenAaaWithZero)
{
    EXPECT_EQ(kDefault, tableOf(ScoreFile()));
}

TEST(ScoreFile, InsertPutsTheResultBelowEqualScoresAndDropsTheLowest)
{
    struct Case {
        const char* what;
        Table before;
        Entry added;
        Table after;
    };
    // Ten distinct falling scores: inserting 1, equal to the tenth, leaves the table as it was,
    // because a new result goes below equal scores and so falls off as the eleventh.
    const Table kTenDownToOne = {{"A", 10}, {"B", 9}, {"C", 8}, {"D", 7}, {"E", 6},
                                 {"F", 5},  {"G", 4}, {"H", 3}, {"I", 2}, {"J", 1}};
    // In the last case NEW with 7 takes the first slot whose score is below 7 (D's 5), D then
    // takes the next lower slot (F's 1), and F, the lowest of the eleven, drops; E and the others
    // keep their places.
    const Case cases[] = {
        {"lands at rank 4, below the existing 500",
         {{"A", 1000},
          {"B", 800},
          {"C", 500},
          {"D", 300},
          {"AAA", 0},
          {"AAA", 0},
          {"AAA", 0},
          {"AAA", 0},
          {"AAA", 0},
          {"AAA", 0}},
         {"NEW", 500},
         {{"A", 1000},
          {"B", 800},
          {"C", 500},
          {"NEW", 500},
          {"D", 300},
          {"AAA", 0},
          {"AAA", 0},
          {"AAA", 0},
          {"AAA", 0},
          {"AAA", 0}}},
        {"lands below all equal scores, the last drops",
         {{"A", 90},
          {"B", 80},
          {"C", 50},
          {"D", 50},
          {"E", 50},
          {"F", 40},
          {"G", 30},
          {"H", 20},
          {"I", 10},
          {"J", 5}},
         {"NEW", 50},
         {{"A", 90},
          {"B", 80},
          {"C", 50},
          {"D", 50},
          {"E", 50},
          {"NEW", 50},
          {"F", 40},
          {"G", 30},
          {"H", 20},
          {"I", 10}}},
        {"equal to the tenth changes nothing", kTenDownToOne, {"NEW", 1}, kTenDownToOne},
        {"zero into a fresh table changes nothing", kDefault, {"NEW", 0}, kDefault},
        {"a new best goes first",
         kTenDownToOne,
         {"NEW", 11},
         {{"NEW", 11},
          {"A", 10},
          {"B", 9},
          {"C", 8},
          {"D", 7},
          {"E", 6},
          {"F", 5},
          {"G", 4},
          {"H", 3},
          {"I", 2}}},
        {"scores compare unsigned",
         {{"A", 2000000000u},
          {"B", 9},
          {"C", 8},
          {"D", 7},
          {"E", 6},
          {"F", 5},
          {"G", 4},
          {"H", 3},
          {"I", 2},
          {"J", 1}},
         {"NEW", 3000000000u},
         {{"NEW", 3000000000u},
          {"A", 2000000000u},
          {"B", 9},
          {"C", 8},
          {"D", 7},
          {"E", 6},
          {"F", 5},
          {"G", 4},
          {"H", 3},
          {"I", 2}}},
        {"an unordered table drops the lowest of eleven",
         {{"A", 10},
          {"B", 30},
          {"C", 20},
          {"D", 5},
          {"E", 40},
          {"F", 1},
          {"G", 2},
          {"H", 3},
          {"I", 4},
          {"J", 6}},
         {"NEW", 7},
         {{"A", 10},
          {"B", 30},
          {"C", 20},
          {"NEW", 7},
          {"E", 40},
          {"D", 5},
          {"G", 2},
          {"H", 3},
          {"I", 4},
          {"J", 6}}},
    };
    // Each case starts from a fresh ScoreFile, so no case sees another's insert.
    for (const Case& c : cases) {
        ScoreFile file;
        setTable(file, c.before);
        file.insert(c.added.first, c.added.second);
        EXPECT_EQ(c.after, tableOf(file)) << c.what;
    }
}

TEST(ScoreFile, SavedTableLoadsBackTheSame)
{
    TempDir dir;
    // Scores cover both ends of the unsigned 32-bit range and both sides of 2^31, and names
    // include an empty one and one with a space, so the line format must carry each of them
    // through a save and a load.
    const Table table = {{"ZED", 4294967295u}, {"BIG", 3000000000u},
                         {"MID", 2147483648u}, {"TOP", 2147483647u},
                         {"ACE", 2000},        {"", 1000},
                         {"A B", 500},         {"x", 1},
                         {"AAA", 0},           {"AAA", 0}};
    ScoreFile out;
    setTable(out, table);
    ASSERT_TRUE(out.save(dir.file("scores.txt")));

    ScoreFile in;
    ASSERT_TRUE(in.load(dir.file("scores.txt")));
    EXPECT_EQ(table, tableOf(in));
    // Ten name lines plus ten score lines.
    EXPECT_EQ(20u, in.lines.lineCount());
    // Only scores.txt remains in the folder, so the save leaves nothing else beside it.
    EXPECT_EQ(std::set<std::string>{"scores.txt"}, dir.entries());
}

TEST(ScoreFile, LoadReadsNamesThenScoresAndFillsMissingLines)
{
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        Table table;
    };
    // Ten names, ten scores, then five more lines that load must not take as anything.
    std::vector<std::string> twentyFive = {"N1",  "N2", "N3", "N4", "N5", "N6", "N7", "N8", "N9",
                                           "N10", "10", "9",  "8",  "7",  "6",  "5",  "4",  "3",
                                           "2",   "1",  "X1", "X2", "X3", "X4", "X5"};
    // Scores parse as a leading number: " 42abc" gives 42, "+7" gives 7, "12 34" gives 12, "3.9"
    // gives 3, "1e3" gives 1 and "0x10" gives 0; a minus sign, "-0" included, or a value past
    // 4294967295 gives 0, while leading zeros are fine. Missing lines give empty names, not the
    // "AAA" of the fresh table.
    const Case cases[] = {
        {"only the ten names: scores 0",
         {"N1", "N2", "N3", "N4", "N5", "N6", "N7", "N8", "N9", "N10"},
         {{"N1", 0},
          {"N2", 0},
          {"N3", 0},
          {"N4", 0},
          {"N5", 0},
          {"N6", 0},
          {"N7", 0},
          {"N8", 0},
          {"N9", 0},
          {"N10", 0}}},
        {"lines after the twentieth are ignored",
         twentyFive,
         {{"N1", 10},
          {"N2", 9},
          {"N3", 8},
          {"N4", 7},
          {"N5", 6},
          {"N6", 5},
          {"N7", 4},
          {"N8", 3},
          {"N9", 2},
          {"N10", 1}}},
        {"names are cut to three letters",
         {"ABCDEFG", std::string(100, 'Z'), "AB", "", "ACE", "TEN", "N10", "12345", "BOBBY", "CA"},
         {{"ABC", 0},
          {"ZZZ", 0},
          {"AB", 0},
          {"", 0},
          {"ACE", 0},
          {"TEN", 0},
          {"N10", 0},
          {"123", 0},
          {"BOB", 0},
          {"CA", 0}}},
        {"three lines: the rest empty with 0",
         {"ACE", "BOB", "CAT"},
         {{"ACE", 0}, {"BOB", 0}, {"CAT", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0}}},
        {"scores are read as far as they form a number",
         {"A",      "B",   "C",  "D", "E",  "F",           "G",     "H",    "I",   "J",
          " 42abc", "abc", "-5", "",  "+7", "99999999999", "12 34", "0x10", "3.9", "\t8"},
         {{"A", 42},
          {"B", 0},
          {"C", 0},
          {"D", 0},
          {"E", 7},
          {"F", 0},
          {"G", 12},
          {"H", 0},
          {"I", 3},
          {"J", 8}}},
        {"a score outside 0 to 2^32 - 1 counts as 0",
         {"A",          "B",
          "C",          "D",
          "E",          "F",
          "G",          "H",
          "I",          "J",
          "4294967295", "4294967296",
          "-1",         "-4294967295",
          "-0",         "00000000000000000000007",
          "2147483648", "18446744073709551617",
          "1e3",        "0"},
         {{"A", 4294967295u},
          {"B", 0},
          {"C", 0},
          {"D", 0},
          {"E", 0},
          {"F", 7},
          {"G", 2147483648u},
          {"H", 0},
          {"I", 1},
          {"J", 0}}},
    };
    // One folder serves every case, each writing the same file again before loading it.
    TempDir dir;
    for (const Case& c : cases) {
        writeScrambled(dir.file("scores.txt"), c.lines);
        ScoreFile file;
        ASSERT_TRUE(file.load(dir.file("scores.txt"))) << c.what;
        EXPECT_EQ(c.table, tableOf(file)) << c.what;
    }
}

TEST(ScoreFile, MissingFileGivesTheDefaultTable)
{
    TempDir dir;
    ScoreFile file;
    // An insert before the load shows that a failed load resets the table to the default rather
    // than keeping what it held.
    file.insert("ACE", 900);
    EXPECT_FALSE(file.load(dir.file("scores.txt")));
    EXPECT_EQ(kDefault, tableOf(file));
    EXPECT_TRUE(dir.entries().empty()) << "loading creates nothing";

    // The first save creates the file.
    file.insert("ACE", 900);
    ASSERT_TRUE(file.save(dir.file("scores.txt")));
    ScoreFile again;
    ASSERT_TRUE(again.load(dir.file("scores.txt")));
    EXPECT_EQ("ACE", again.names[0]);
    EXPECT_EQ(900u, again.scores[0]);
}

TEST(ScoreFile, AnEmptyFileIsTheDefaultTable)
{
    TempDir dir;
    testsupport::writeBytes(dir.file("scores.txt"), "");
    ScoreFile file;
    // Unlike the three-line case, where missing names are empty, a file with no lines at all loads
    // as the fresh table with its "AAA" names, and still counts as loaded.
    file.insert("ACE", 900);
    EXPECT_TRUE(file.load(dir.file("scores.txt")));
    EXPECT_EQ(kDefault, tableOf(file));
}

TEST(ScoreFile, DamagedAndBinaryFilesLoad)
{
    std::string everyByte;
    for (int b = 0; b < 256; ++b) {
        everyByte += static_cast<char>(b);
    }
    std::string noise;
    // A fixed seed gives the same 20000 pseudo-random bytes on every run; each byte is the top
    // byte of the 32-bit state.
    std::uint32_t x = 12345;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1103515245u + 12345u;
        noise += static_cast<char>(x >> 24);
    }
    // Whatever the bytes, from every byte value to runs of newlines or NULs, each file must load
    // and give names no longer than three bytes.
    const std::string files[] = {
        everyByte,
        everyByte + everyByte + everyByte,
        noise,
        std::string(40, '\n'),
        std::string(40, '\0'),
        std::string("\0\n\0\n\0\n", 6),
        "ACE\nBOB\nCAT\n2000\n1600\n1300", // never scrambled
        "\x80\x81\xfe\xff\n\xff\xff\xff\xff",
    };
    TempDir dir;
    for (const std::string& bytes : files) {
        testsupport::writeBytes(dir.file("scores.txt"), bytes);
        ScoreFile file;
        EXPECT_TRUE(file.load(dir.file("scores.txt")));
        for (const std::string& name : file.names) {
            EXPECT_LE(name.size(), 3u) << "names are three letters at most";
        }
    }
}

TEST(ScoreFile, ALineOf5000BytesEndsTheReading)
{
    TempDir dir;
    // A scrambled first name of 5000 bytes: reading keeps its first 999 bytes and stops.
    writeScrambled(dir.file("scores.txt"), {std::string(5000, 'N'), "BOB", "CAT"});
    ScoreFile file;
    ASSERT_TRUE(file.load(dir.file("scores.txt")));
    // Reading ends at the over-long line, so only that one line is held and every other name and
    // score is empty or 0.
    EXPECT_EQ(1u, file.lines.lineCount());
    EXPECT_EQ(999u, file.lines.lineAt(0).size());
    EXPECT_EQ(3u, file.names[0].size()) << "998 characters decoded, cut to three";
    for (std::size_t i = 1; i < ScoreFile::SCORE_COUNT; ++i) {
        EXPECT_EQ("", file.names[i]);
        EXPECT_EQ(0u, file.scores[i]);
    }
}

// The table needs its 20 lines; however large the file, no more are read.
TEST(ScoreFile, LoadReadsTwentyLinesOfAHugeFile)
{
    TempDir dir;
    std::string bytes;
    {
        TextScrambler scrambler;
        for (const char* text : {"ACE", "BOB", "CAT"}) {
            bytes += scrambler.encode(text) + "\n";
        }
    }
    bytes += std::string(10u << 20, '\n'); // 10 MB of empty lines
    testsupport::writeBytes(dir.file("scores.txt"), bytes);
    ScoreFile file;
    ASSERT_TRUE(file.load(dir.file("scores.txt")));
    // Twenty lines out of more than ten million: three names and seventeen empty lines, which give
    // empty names and scores of 0.
    EXPECT_EQ(20u, file.lines.lineCount());
    Table expected(ScoreFile::SCORE_COUNT, Entry("", 0));
    expected[0].first = "ACE";
    expected[1].first = "BOB";
    expected[2].first = "CAT";
    EXPECT_EQ(expected, tableOf(file));
}

TEST(ScoreFile, FailedSaveKeepsTheTableAndTheOldFile)
{
    TempDir dir;
    ScoreFile file;
    file.insert("ACE", 100);
    // The folder "missing" does not exist, so the file cannot be made; the table in memory keeps
    // the insert, and the folder stays empty.
    EXPECT_FALSE(file.save(dir.file("missing/scores.txt")));
    EXPECT_EQ("ACE", file.names[0]);
    EXPECT_EQ(100u, file.scores[0]);
    EXPECT_TRUE(dir.entries().empty());
}

} // namespace
