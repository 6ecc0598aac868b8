/*
 * Encodes and decodes the token stream described in the header. StreamWriter holds back repeated
 * clock readings and an unchanged controls update as counters. flushRun writes them out only when
 * something different arrives, so a run becomes one byte and an unchanged update can join the
 * frame end as 0x85. StreamReader mirrors this: a run token sets a countdown that later calls use
 * up, and 0x85 gives the controls now and leaves its frame end pending. The reader must be asked
 * for readings in the order the writer was fed them; any mismatch marks it diverged.
 */
#include "core/replay/ReplayStream.h"

using namespace replaytoken;

namespace
{
// Longest run, and largest small step, that one byte holds: the low six bits give 1 to 64.
constexpr unsigned kRunMax = 64;

// Maps small magnitudes of either sign to small numbers: 0→0, -1→1, 1→2, -2→3. The arithmetic
// shift v >> 63 is all ones for a negative v.
std::uint64_t zigzag(std::int64_t v)
{
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}

// Inverse of zigzag: 3 gives 1 ^ -1 = -2.
std::int64_t unzigzag(std::uint64_t v)
{
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

// The signed difference of two 32-bit clock readings, correct across the wrap.
std::int32_t difference(std::uint32_t value, std::uint32_t last)
{
    const std::uint32_t d = value - last;
    // A d above 0x7FFFFFFF is negative, and -(~d)-1 equals d - 2^32 without overflowing int32.
    // Value 5 after 0xFFFFFFFB gives +10 across the wrap; value 0 after 1 gives ~d = 0, so -1.
    return d <= 0x7FFFFFFFu ? static_cast<std::int32_t>(d) : -static_cast<std::int32_t>(~d) - 1;
}
} // namespace

// Seven low bits per byte, with 0x80 set on every byte but the last: 300 is written as 0xAC 0x02.
void StreamWriter::number(std::uint64_t value)
{
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

// At most one of the three pending states is set at a time, because each caller flushes the others
// before adding to its own. Runs longer than 64 are split: 130 repeated ticks become 0x3F, 0x3F,
// 0x01.
void StreamWriter::flushRun()
{
    if (controlsUnchanged) {
        out.push_back(kSameControls);
        controlsUnchanged = false;
    }
    while (sameRun > 0) {
        const unsigned n = sameRun < kRunMax ? sameRun : kRunMax;
        out.push_back(static_cast<std::uint8_t>(kSameTicks + n - 1));
        sameRun -= n;
    }
    while (sameSecondsRun > 0) {
        const unsigned n = sameSecondsRun < kRunMax ? sameSecondsRun : kRunMax;
        out.push_back(static_cast<std::uint8_t>(kSameSeconds + n - 1));
        sameSecondsRun -= n;
    }
}

// The step is unsigned, so a reading that goes back becomes a huge step and falls through to the
// 0x80 form. A step of 1 gives 0x40 and a step of 64 gives 0x7F.
void StreamWriter::ticks(std::uint32_t value)
{
    if (value == lastTicks) {
        // Seconds or unchanged controls pending came before this reading, so they must be written
        // before a tick run starts.
        if (controlsUnchanged || sameSecondsRun > 0) {
            flushRun();
        }
        ++sameRun;
        return;
    }
    flushRun();
    const std::uint32_t step = value - lastTicks;
    if (step >= 1 && step <= kRunMax) {
        out.push_back(static_cast<std::uint8_t>(kSmallStep + step - 1));
    } else {
        out.push_back(kTicks);
        number(zigzag(difference(value, lastTicks)));
    }
    lastTicks = value;
}

// A changed second has no one-byte form: it always costs 0x81 and a zigzag difference.
void StreamWriter::seconds(long value)
{
    if (static_cast<std::int64_t>(value) == lastSeconds) {
        if (controlsUnchanged || sameRun > 0) {
            flushRun();
        }
        ++sameSecondsRun;
        return;
    }
    flushRun();
    out.push_back(kSeconds);
    number(zigzag(static_cast<std::int64_t>(value) - lastSeconds));
    lastSeconds = value;
}

void StreamWriter::controls(std::uint32_t flags)
{
    flushRun();
    if (flags == lastControls) {
        controlsUnchanged = true;
        return;
    }
    out.push_back(kControls);
    // Only the bits that changed are stored; the reader XORs them back.
    number(flags ^ lastControls);
    lastControls = flags;
}

void StreamWriter::frameEnd()
{
    // The joined 0x85 is written only when the unchanged controls were the last thing pending.
    if (controlsUnchanged && sameRun == 0 && sameSecondsRun == 0) {
        out.push_back(kSameControlsFrameEnd);
        controlsUnchanged = false;
    } else {
        flushRun();
        out.push_back(kFrameEnd);
    }
    ++frameCount;
}

const std::vector<std::uint8_t>& StreamWriter::bytes()
{
    flushRun();
    return out;
}

bool StreamReader::peek(std::uint8_t& token) const
{
    if (pos >= size) {
        return false;
    }
    token = data[pos];
    return true;
}

// Reads at most ten bytes (shifts 0 to 63). Running out of data, or a tenth byte that still
// continues, fails.
bool StreamReader::number(std::uint64_t& value)
{
    value = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
        if (pos >= size) {
            return false;
        }
        const std::uint8_t b = data[pos++];
        value |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) {
            return true;
        }
    }
    return false;
}

std::uint32_t StreamReader::ticks()
{
    // Seconds still pending from a run means the recorded path asked for a second next.
    if (divergedFlag || sameSecondsLeft > 0) {
        diverge();
        return lastTicks;
    }
    if (sameLeft > 0) {
        --sameLeft;
        return lastTicks;
    }
    std::uint8_t t = 0;
    // With a frame end pending from 0x85, only frameEnd may come next.
    if (frameEndPending || !peek(t)) {
        diverge();
        return lastTicks;
    }
    if (t < kSmallStep) {
        ++pos;
        sameLeft = t - kSameTicks; // this reading is the first of the run
        return lastTicks;
    }
    if (t < kTicks) {
        ++pos;
        // 0x45 steps forward by 6.
        lastTicks += static_cast<std::uint32_t>(t - kSmallStep + 1);
        return lastTicks;
    }
    if (t == kTicks) {
        ++pos;
        std::uint64_t n = 0;
        if (!number(n)) {
            diverge();
            return lastTicks;
        }
        // Adding wraps modulo 2^32, so this undoes the writer's wrap-aware difference.
        lastTicks += static_cast<std::uint32_t>(unzigzag(n));
        return lastTicks;
    }
    diverge();
    return lastTicks;
}

long StreamReader::seconds()
{
    if (!divergedFlag && sameSecondsLeft > 0) {
        --sameSecondsLeft;
        return static_cast<long>(lastSeconds);
    }
    std::uint8_t t = 0;
    // Tokens below 0xC0 other than 0x81 belong to other readings.
    if (divergedFlag || sameLeft > 0 || frameEndPending || !peek(t) || (t != kSeconds && t < kSameSeconds)) {
        diverge();
        return static_cast<long>(lastSeconds);
    }
    ++pos;
    if (t >= kSameSeconds) {
        sameSecondsLeft = t - kSameSeconds; // this reading is the first of the run
        return static_cast<long>(lastSeconds);
    }
    std::uint64_t n = 0;
    if (!number(n)) {
        diverge();
        return static_cast<long>(lastSeconds);
    }
    // Wrapping, not overflowing, on a damaged number.
    lastSeconds = static_cast<std::int64_t>(static_cast<std::uint64_t>(lastSeconds) +
                                            static_cast<std::uint64_t>(unzigzag(n)));
    return static_cast<long>(lastSeconds);
}

std::uint32_t StreamReader::controls()
{
    std::uint8_t t = 0;
    if (divergedFlag || sameLeft > 0 || sameSecondsLeft > 0 || frameEndPending || !peek(t)) {
        diverge();
        return lastControls;
    }
    if (t == kSameControls) {
        ++pos;
        return lastControls;
    }
    if (t == kSameControlsFrameEnd) {
        ++pos;
        frameEndPending = true;
        return lastControls;
    }
    std::uint64_t n = 0;
    // pos moves past the token only when it is kControls. A value above 32 bits cannot be a
    // difference of controls.
    if (t != kControls || (++pos, !number(n)) || n > 0xFFFFFFFFu) {
        diverge();
        return lastControls;
    }
    lastControls ^= static_cast<std::uint32_t>(n);
    return lastControls;
}

bool StreamReader::frameEnd()
{
    if (divergedFlag || sameLeft > 0 || sameSecondsLeft > 0) {
        diverge();
        return false;
    }
    if (frameEndPending) {
        frameEndPending = false;
        ++frameCount;
        return true;
    }
    std::uint8_t t = 0;
    if (!peek(t) || t != kFrameEnd) {
        diverge();
        return false;
    }
    ++pos;
    ++frameCount;
    return true;
}

// Decodes no values: it only checks that each number after 0x80 to 0x82 ends within ten bytes and
// inside the data. Tokens 0x86 to 0xBF are unused and refused.
long countStreamFrames(const std::uint8_t* data, std::size_t size)
{
    long frames = 0;
    std::size_t pos = 0;
    while (pos < size) {
        const std::uint8_t t = data[pos++];
        if (t == kTicks || t == kSeconds || t == kControls) {
            unsigned shift = 0;
            for (;;) {
                if (pos >= size || shift >= 64) {
                    return -1;
                }
                const std::uint8_t b = data[pos++];
                shift += 7;
                if (!(b & 0x80)) {
                    break;
                }
            }
        } else if (t == kFrameEnd || t == kSameControlsFrameEnd) {
            ++frames;
        } else if (t > kSameControlsFrameEnd && t < kSameSeconds) {
            return -1;
        }
    }
    return frames;
}
