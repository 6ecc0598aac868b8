#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// What a game read while it ran, in the order it read it: the millisecond clock, the wall-clock
// second, the controls after each update, and the end of each frame. One byte is the common
// case: a clock reading equal to the previous one (in runs), a small step forward, and a frame
// whose controls did not change.
//
// Tokens (one byte, some followed by a little-endian base-128 number):
//   0x00..0x3F  the previous millisecond reading again, 1 to 64 times (low six bits + 1)
//   0x40..0x7F  a millisecond reading 1 to 64 after the previous one (low six bits + 1)
//   0x80 n      a millisecond reading; n is the zigzag-coded signed 32-bit difference
//   0x81 n      a wall-clock second; n is the zigzag-coded signed 64-bit difference
//   0x82 n      the controls after an update; n is the bitwise difference from the last state
//   0x83        the end of a frame
//   0x84        the controls after an update, unchanged
//   0x85        the controls unchanged, then the end of a frame
//   0xC0..0xFF  the previous wall-clock second again, 1 to 64 times (low six bits + 1)
// Readings before the first start from 0, controls from none held.
namespace replaytoken
{
constexpr std::uint8_t kSameTicks = 0x00;
constexpr std::uint8_t kSmallStep = 0x40;
constexpr std::uint8_t kTicks = 0x80;
constexpr std::uint8_t kSeconds = 0x81;
constexpr std::uint8_t kControls = 0x82;
constexpr std::uint8_t kFrameEnd = 0x83;
constexpr std::uint8_t kSameControls = 0x84;
constexpr std::uint8_t kSameControlsFrameEnd = 0x85;
constexpr std::uint8_t kSameSeconds = 0xC0;
} // namespace replaytoken

class StreamWriter
{
  public:
    void ticks(std::uint32_t value);
    void seconds(long value);
    void controls(std::uint32_t flags);
    void frameEnd();

    // The finished stream (a pending run of readings written out).
    const std::vector<std::uint8_t>& bytes();
    std::uint32_t frames() const { return frameCount; }

  private:
    void flushRun();
    void number(std::uint64_t value);

    std::vector<std::uint8_t> out;
    std::uint32_t lastTicks = 0;
    std::int64_t lastSeconds = 0;
    std::uint32_t lastControls = 0;
    unsigned sameRun = 0;           // repeated millisecond readings not yet written
    unsigned sameSecondsRun = 0;    // repeated wall-clock seconds not yet written
    bool controlsUnchanged = false; // an unchanged update is pending, to be joined to a frame end
    std::uint32_t frameCount = 0;
};

// Gives the readings back in order. Asking for something other than what comes next (the game
// took another path than the recorded one) or reading past the end gives the last value and
// marks the stream as diverged; it stays so.
class StreamReader
{
  public:
    StreamReader() = default;
    StreamReader(const std::uint8_t* bytes, std::size_t length) : data(bytes), size(length) {}

    std::uint32_t ticks();
    long seconds();
    std::uint32_t controls();
    // Consumes the end of a frame; false (and diverged) when the next token is something else.
    bool frameEnd();

    bool diverged() const { return divergedFlag; }
    bool atEnd() const { return pos >= size && sameLeft == 0 && sameSecondsLeft == 0 && !frameEndPending; }
    std::uint32_t framesRead() const { return frameCount; }

  private:
    bool peek(std::uint8_t& token) const;
    bool number(std::uint64_t& value);
    void diverge() { divergedFlag = true; }

    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    std::uint32_t lastTicks = 0;
    std::int64_t lastSeconds = 0;
    std::uint32_t lastControls = 0;
    unsigned sameLeft = 0;        // repeated readings still to give from a run token
    unsigned sameSecondsLeft = 0; // likewise for the wall-clock second
    bool frameEndPending = false; // the controls of a joined token were given, its frame end not yet
    bool divergedFlag = false;
    std::uint32_t frameCount = 0;
};

// Checks a whole stream's shape without a game: every token complete, every number in range.
// Returns the number of frames, or -1 when the stream is malformed.
long countStreamFrames(const std::uint8_t* data, std::size_t size);
