/*
 * Decides whether a submitted replay was played live. readSeconds walks the replay's token stream
 * and collects each wall-clock second it recorded, with the frame it was read in. checkLive then
 * tests the service's ticket and arrival times, and those readings, against LiveBounds; an empty
 * reading list is refused.
 */
#include "LiveCheck.h"

#include "core/replay/ReplayStream.h"

#include <cmath>

// Frames at 33.3 ms each, stretched by kSlowestPace and rounded up, plus the name entry and
// network allowances: 1800 frames give about 63600 + 30000 + 5000 = 98600 ms.
std::int64_t LiveBounds::latestMillis(std::uint32_t frames)
{
    return static_cast<std::int64_t>(std::ceil(frames * kFrameMillis * kSlowestPace)) + kNameEntryMillis +
           kNetworkMillis;
}

bool readSeconds(const std::uint8_t* data, std::size_t size, std::vector<SecondReading>& out)
{
    using namespace replaytoken;
    std::uint32_t frame = 0;
    std::int64_t second = 0;
    std::size_t pos = 0;
    // One unsigned varint: 7 bits a byte, low bits first, high bit set while more follow, so bytes
    // 0xAC 0x02 give 44 + 2 × 128 = 300. It fails if the stream ends mid-number or goes past ten
    // bytes.
    const auto number = [&](std::uint64_t& value) {
        value = 0;
        for (unsigned shift = 0;; shift += 7) {
            if (pos >= size || shift >= 64) {
                return false;
            }
            const std::uint8_t b = data[pos++];
            value |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) {
                return true;
            }
        }
    };
    while (pos < size) {
        const std::uint8_t t = data[pos++];
        std::uint64_t n = 0;
        if (t == kTicks || t == kControls) {
            if (!number(n)) {
                return false;
            }
        } else if (t == kSeconds) {
            if (!number(n)) {
                return false;
            }
            // zigzag: the signed difference from the previous second
            const std::int64_t step = static_cast<std::int64_t>(n >> 1) ^ -static_cast<std::int64_t>(n & 1);
            // n = 3 gives a step of -2, n = 4 gives 2; the sum is taken unsigned so that a huge
            // step wraps instead of overflowing.
            second = static_cast<std::int64_t>(static_cast<std::uint64_t>(second) +
                                               static_cast<std::uint64_t>(step));
            out.push_back(SecondReading{frame, second});
        } else if (t >= kSameSeconds) {
            out.push_back(SecondReading{frame, second});
        } else if (t == kFrameEnd || t == kSameControlsFrameEnd) {
            ++frame;
        } else if (t > kSameControlsFrameEnd) {
            return false;
        }
    }
    return true;
}

LiveVerdict checkLive(std::int64_t ticketIssuedMillis, std::int64_t arrivedMillis, std::uint32_t frames,
                      const std::vector<SecondReading>& seconds)
{
    const std::int64_t elapsed = arrivedMillis - ticketIssuedMillis;
    const double playMillis = frames * LiveBounds::kFrameMillis;
    // For example, 1800 frames need at least 60000 - 10000 = 50000 ms between ticket and arrival.
    if (elapsed < static_cast<std::int64_t>(playMillis) - LiveBounds::kTicketLateMillis) {
        return {false, "It arrived sooner after its ticket than its frames take to play."};
    }
    if (elapsed > LiveBounds::latestMillis(frames)) {
        return {false, "It arrived later after its ticket than its frames take to play at full speed."};
    }
    if (seconds.empty()) {
        return {false, "It recorded no wall-clock seconds."};
    }
    const SecondReading& first = seconds.front();
    if (std::llabs(first.second - ticketIssuedMillis / 1000) > LiveBounds::kClockSkewSeconds) {
        return {false, "Its recorded clock is too far from the time its ticket was issued."};
    }
    for (const SecondReading& r : seconds) {
        // 900 frames after the first reading make 30 s, so the seconds passed must lie between 28
        // and 33.8.
        const double framesSeconds = (r.frame - first.frame) * LiveBounds::kFrameMillis / 1000.0;
        const std::int64_t passed = r.second - first.second;
        if (passed < framesSeconds - LiveBounds::kSecondsSlack ||
            passed > framesSeconds * LiveBounds::kSlowestPace + LiveBounds::kSecondsSlack) {
            return {false, "Its recorded seconds do not advance with its frames."};
        }
    }
    return {true, ""};
}
