/*
 * Tests the replay stream, which records each clock tick, second and controls value the game
 * reads, plus each frame end, and gives them back in the same order. write feeds a list of
 * Readings into StreamWriter. readBack asks a StreamReader for the same list and passes only when
 * every value matches, nothing diverged and the stream is used up. Random games, a typical minute,
 * mismatched reading orders and malformed bytes cover round trips, size, divergence and the frame
 * counter.
 */
#include "core/replay/ReplayStream.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace
{

// What a game might read, in order.
struct Reading {
    enum Kind { TICKS, SECONDS, CONTROLS, FRAME_END } kind;
    // A 64-bit value holds both the unsigned 32-bit tick count and the long seconds without loss.
    std::int64_t value;
};

std::vector<std::uint8_t> write(const std::vector<Reading>& readings)
{
    StreamWriter w;
    for (const Reading& r : readings) {
        switch (r.kind) {
        case Reading::TICKS: w.ticks(static_cast<std::uint32_t>(r.value)); break;
        case Reading::SECONDS: w.seconds(static_cast<long>(r.value)); break;
        case Reading::CONTROLS: w.controls(static_cast<std::uint32_t>(r.value)); break;
        case Reading::FRAME_END: w.frameEnd(); break;
        }
    }
    return w.bytes();
}

// Reads the same things back; true when every value matched and nothing diverged.
bool readBack(const std::vector<std::uint8_t>& bytes, const std::vector<Reading>& readings)
{
    StreamReader r(bytes.data(), bytes.size());
    for (const Reading& want : readings) {
        switch (want.kind) {
        case Reading::TICKS:
            if (r.ticks() != static_cast<std::uint32_t>(want.value))
                return false;
            break;
        case Reading::SECONDS:
            if (r.seconds() != want.value)
                return false;
            break;
        case Reading::CONTROLS:
            if (r.controls() != static_cast<std::uint32_t>(want.value))
                return false;
            break;
        case Reading::FRAME_END:
            if (!r.frameEnd())
                return false;
            break;
        }
    }
    // Matching values are not enough: a reader asked for fewer readings than were recorded is not
    // at its end and fails here.
    return !r.diverged() && r.atEnd();
}

// A plausible game: per frame the clock 30 to 40 ms on, several readings of the same
// millisecond and second, the controls now and then changed, sometimes a jump or a wrap.
std::vector<Reading> game(unsigned seed, int frames)
{
    std::mt19937 gen(seed);
    std::vector<Reading> out;
    // 0xFFFFF000 is 4096 below the 32-bit limit, so at 30 to 40 ms a frame the count wraps past
    // zero after a little over 100 frames.
    std::uint32_t t = 0xFFFFF000u; // wraps during the game
    long s = 1700000000;
    std::uint32_t held = 0;
    for (int f = 0; f < frames; ++f) {
        t += 30 + gen() % 11;
        if (gen() % 200 == 0)
            t -= 5000; // a clock that went back
        if (gen() % 300 == 0)
            t += 100000;
        if (f % 30 == 0)
            ++s;
        // Up to 89 readings a frame, each a tick, second or controls reading with equal odds; a
        // frame may read nothing at all.
        const int reads = static_cast<int>(gen() % 90);
        for (int i = 0; i < reads; ++i) {
            switch (gen() % 3) {
            case 0: out.push_back({Reading::TICKS, t}); break;
            case 1: out.push_back({Reading::SECONDS, s}); break;
            default:
                if (gen() % 8 == 0)
                    held ^= 1u << (gen() % 19);
                out.push_back({Reading::CONTROLS, held});
            }
        }
        out.push_back({Reading::FRAME_END, 0});
    }
    return out;
}

TEST(ReplayStreamTest, GivesBackWhatWasRead)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const std::vector<Reading> readings = game(seed, 300);
        const std::vector<std::uint8_t> bytes = write(readings);
        EXPECT_TRUE(readBack(bytes, readings)) << "seed " << seed;
        // countStreamFrames counts frame ends from the raw bytes alone, so 300 frames must give
        // 300.
        EXPECT_EQ(300, countStreamFrames(bytes.data(), bytes.size()));
    }
}

TEST(ReplayStreamTest, ATypicalFrameCostsAFewBytes)
{
    // A minute at 30 frames: the clock read 6 times on one millisecond, the second 3 times,
    // one controls update.
    std::vector<Reading> minute;
    for (int f = 0; f < 1800; ++f) {
        for (int i = 0; i < 6; ++i)
            minute.push_back({Reading::TICKS, 1000 + 33 * f});
        for (int i = 0; i < 3; ++i)
            minute.push_back({Reading::SECONDS, 1700000000 + f / 30});
        // The controls switch between 0 and 4 every 45 frames.
        minute.push_back({Reading::CONTROLS, (f / 45) % 2 ? 4 : 0});
        minute.push_back({Reading::FRAME_END, 0});
    }
    const std::vector<std::uint8_t> bytes = write(minute);
    EXPECT_TRUE(readBack(bytes, minute));
    // 8000 bytes over 1800 frames leaves under 4.5 bytes a frame for ten readings and a frame end,
    // so repeated readings cannot each cost a full value.
    EXPECT_LT(bytes.size(), 8000u);
}

TEST(ReplayStreamTest, ReadingOtherThanWasRecordedDiverges)
{
    const std::vector<Reading> recorded = {{Reading::TICKS, 5},
                                           {Reading::TICKS, 5},
                                           {Reading::SECONDS, 9},
                                           {Reading::CONTROLS, 3},
                                           {Reading::FRAME_END, 0}};
    const std::vector<std::uint8_t> bytes = write(recorded);
    const struct {
        const char* what;
        std::vector<Reading> asked;
    } cases[] = {
        {"a second where the clock was read", {{Reading::SECONDS, 0}}},
        {"one reading fewer of a run", {{Reading::TICKS, 5}, {Reading::SECONDS, 9}}},
        {"the frame's end before its controls",
         {{Reading::TICKS, 5}, {Reading::TICKS, 5}, {Reading::SECONDS, 9}, {Reading::FRAME_END, 0}}},
        {"past the end",
         {{Reading::TICKS, 5},
          {Reading::TICKS, 5},
          {Reading::SECONDS, 9},
          {Reading::CONTROLS, 3},
          {Reading::FRAME_END, 0},
          {Reading::TICKS, 5}}},
    };
    // Each case departs from the recording at a different point: the wrong kind, one reading short
    // of a run of equal ticks, a frame end where controls were recorded, and a read beyond the
    // last frame. One such reading is enough for diverged to report it.
    for (const auto& c : cases) {
        StreamReader r(bytes.data(), bytes.size());
        for (const Reading& a : c.asked) {
            switch (a.kind) {
            case Reading::TICKS: r.ticks(); break;
            case Reading::SECONDS: r.seconds(); break;
            case Reading::CONTROLS: r.controls(); break;
            case Reading::FRAME_END: r.frameEnd(); break;
            }
        }
        EXPECT_TRUE(r.diverged()) << c.what;
    }
}

TEST(ReplayStreamTest, MalformedStreamsAreFound)
{
    const std::vector<std::vector<std::uint8_t>> bad = {
        {0x80},                                                             // a number missing
        {0x82, 0xFF, 0xFF},                                                 // a number cut short
        {0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, // too long
        {0x83, 0x90},                                                       // no such token
    };
    for (const auto& b : bad) {
        // -1, rather than a frame count, marks bytes that cannot be parsed.
        EXPECT_EQ(-1, countStreamFrames(b.data(), b.size())) << testing::PrintToString(b);
    }
}

} // namespace
