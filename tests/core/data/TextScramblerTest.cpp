/*
 * Checks the text scrambler that stores game texts in files. encode turns a text into scrambled
 * characters followed by a seed byte and a 0 byte, and decode recovers the text from that form
 * with or without the final 0. The seed comes from the current second, read through the
 * ManualClock that ClockScope installs, so each test pins or steps that clock to make the seed
 * predictable. The tests sweep a full cycle of 256 seconds and check the seed rules, one exact
 * byte sequence, and a round trip through TextLines files.
 */
#include "core/data/TextScrambler.h"

#include "core/base/Clock.h"
#include "core/data/TextLines.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace
{

// Every character the scrambler promises to restore: codes 1 to 127.
std::string allCodes()
{
    std::string text;
    for (int c = 1; c <= 127; ++c) {
        text += static_cast<char>(c);
    }
    return text;
}

// Rounding down to a multiple of 256 means kBaseSecond + k has low byte k for every k from 0 to
// 255, so a loop over 256 seconds meets each possible low byte once.
constexpr long kBaseSecond = 1700000000L - 1700000000L % 256; // low byte 0

TEST(TextScrambler, EverySecondGivesAWritableSeedAndRoundTrips)
{
    ManualClock clock;
    ClockScope scope(clock);
    TextScrambler scrambler;
    const std::string texts[] = {"", "A", "JAY", "2000", "Thanks for playing!", allCodes()};

    for (long s = kBaseSecond; s < kBaseSecond + 256; ++s) {
        clock.setSeconds(s);
        for (const std::string& text : texts) {
            const std::string stored = scrambler.encode(text);
            // The stored form is the text's length plus two: the seed byte sits at size - 2 and
            // the 0 byte at the end. A 0 inside the scrambled part would end the line early when
            // it is read back.
            ASSERT_EQ(text.size() + 2, stored.size());
            const unsigned char seed = static_cast<unsigned char>(stored[stored.size() - 2]);
            EXPECT_NE(0, seed) << "second " << s;
            EXPECT_NE('\n', seed) << "second " << s;
            EXPECT_EQ(seed, scrambler.seed);
            EXPECT_EQ('\0', stored.back());
            EXPECT_EQ(std::string::npos, stored.substr(0, text.size()).find('\0')) << "second " << s;

            EXPECT_EQ(text, scrambler.decode(stored)) << "second " << s;
            // As read back from a file: everything before the 0 byte.
            EXPECT_EQ(text, scrambler.decode(stored.substr(0, stored.size() - 1))) << "second " << s;
        }
    }
}

TEST(TextScrambler, SeedIsTheSecondsLowByteExceptZeroAndNewlineTakeTheNextSecond)
{
    struct Case {
        long seconds;
        int seed;
    };
    // Low bytes 0 and 10 (the newline) cannot be seeds, so they move on to 1 and 11, which the
    // following seconds also give. kBaseSecond + 256 + 64 shows that only the low byte of the
    // second counts.
    for (const Case c : {Case{kBaseSecond, 1}, Case{kBaseSecond + 1, 1}, Case{kBaseSecond + 10, 11},
                         Case{kBaseSecond + 11, 11}, Case{kBaseSecond + 9, 9}, Case{kBaseSecond + 255, 255},
                         Case{kBaseSecond + 256 + 64, 64}}) {
        EXPECT_EQ(c.seed, TextScrambler::seedForSecond(c.seconds)) << c.seconds;
    }
}

// The stored bytes are the file format that shipped files and the handheld share: the key
// stream is rand() % 129 after srand(seed byte), with glibc's rand.
TEST(TextScrambler, EncodingIsTheKnownByteSequence)
{
    ManualClock clock(0, kBaseSecond + 64);
    ClockScope scope(clock);
    TextScrambler scrambler;
    const std::string stored = scrambler.encode("AAA");
    EXPECT_EQ(std::string("\x8d\x5e\x63\x40\x00", 5), stored);
}

TEST(TextScrambler, EncodingsMadeInDifferentSecondsDiffer)
{
    ManualClock clock;
    ClockScope scope(clock);
    TextScrambler scrambler;
    std::set<std::string> stored, scrambledOnly;
    for (long s = kBaseSecond; s < kBaseSecond + 256; ++s) {
        clock.setSeconds(s);
        const std::string line = scrambler.encode("Helixir Team");
        stored.insert(line);
        scrambledOnly.insert(line.substr(0, line.size() - 2));
    }
    // Low bytes 0 and 10 collide with the seeds of the seconds after them, hence 254. Cutting the
    // last two bytes shows that the scrambled characters change with the seed, not only the seed
    // byte.
    EXPECT_EQ(254u, stored.size()) << "256 seconds give 254 seed bytes";
    EXPECT_EQ(254u, scrambledOnly.size()) << "and the characters themselves differ";
}

TEST(TextScrambler, EncodingStopsAtTheTextsFirstZeroByte)
{
    TextScrambler scrambler;
    EXPECT_EQ("ab", scrambler.decode(scrambler.encode(std::string("ab\0cd", 5))));
}

TEST(TextScrambler, DecodeOfInputWithoutScrambledCharacters)
{
    TextScrambler scrambler;
    EXPECT_EQ("", scrambler.decode(""));
    // A single byte is taken as the seed with nothing before it, so it decodes to empty text.
    EXPECT_EQ("", scrambler.decode(" ")) << "a missing line of a file decodes to empty text";
    EXPECT_EQ("", scrambler.decode(std::string("\0abc", 4))) << "no seed byte before the 0 byte";
}

TEST(TextScrambler, LinesSurviveTheFileInEverySecond)
{
    testsupport::TempDir dir;
    ManualClock clock;
    ClockScope scope(clock);
    TextScrambler scrambler;
    // Printable text: control characters below 11 may scramble to "\n", which the game's texts
    // (names, digits, credits pages) never contain.
    std::string printable;
    for (int c = 32; c <= 126; ++c) {
        printable += static_cast<char>(c);
    }
    // Each second writes three lines, the middle one holding only a seed byte, and the file must
    // load back as exactly three lines.
    for (long s = kBaseSecond; s < kBaseSecond + 256; ++s) {
        clock.setSeconds(s);
        TextLines out;
        out.append(scrambler.encode(printable));
        out.append(scrambler.encode(""));
        out.append(scrambler.encode("AAA"));
        ASSERT_TRUE(out.save(dir.file("f")));
        TextLines in;
        ASSERT_TRUE(in.load(dir.file("f")));
        ASSERT_EQ(3u, in.lineCount()) << "second " << s;
        EXPECT_EQ(printable, scrambler.decode(in.lineAt(0))) << "second " << s;
        EXPECT_EQ("", scrambler.decode(in.lineAt(1))) << "second " << s;
        EXPECT_EQ("AAA", scrambler.decode(in.lineAt(2))) << "second " << s;
    }
}

} // namespace
