#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Whether a game was played live: against the service's clock, at the game's own speed. The
// service knows two times of its own: when it issued the game's ticket and when the replay
// arrived. The replay knows its frames (the game runs at most 30 a second) and the wall-clock
// seconds the game read as it ran (the player's clock).
//
// The bounds, with their reasons (docs/world-table.md says them for players):
//   - soonest: the replay cannot arrive sooner than its frames take at 30 a second, less
//     kTicketLateMillis: the client asks for the ticket in the background as the game starts,
//     so the ticket may be issued up to a slow request after the first frame.
//   - latest: its frames at the slowest a machine that keeps up plays them (kSlowestPace: the
//     frame loop waits whole milliseconds, about 34 ms a frame instead of 33.3, more on a busy
//     machine), plus the time in name entry (kNameEntryMillis: three letters, each at most 25
//     presses away) and the network (kNetworkMillis: the replay's upload). A game kept back and
//     sent later misses it, and so does a slowed-down game once its slowing adds up to more than
//     these allowances: a three-minute game slowed below about 78 % of its speed, a one-minute
//     game below about 60 %.
//   - the player's clock: its first recorded second is within kClockSkewSeconds of the ticket's
//     time (clocks set by NTP are within a second; an unsynchronised one drifts seconds a week).
//     A game planned in advance must fix its seconds (they seed the random numbers), so it
//     cannot fit a ticket it did not know of.
//   - the seconds advance with the frames: every recorded second, counted from the first, is
//     within 2 of the frames since then at 30 a second (whole seconds are read at any point of
//     a second: 1 at each end), and not ahead of them at kSlowestPace by more than 2.
struct LiveBounds {
    static constexpr double kFrameMillis = 1000.0 / 30.0;
    static constexpr double kSlowestPace = 1.06;
    static constexpr std::int64_t kTicketLateMillis = 10000;
    static constexpr std::int64_t kNameEntryMillis = 30000;
    static constexpr std::int64_t kNetworkMillis = 5000;
    static constexpr std::int64_t kClockSkewSeconds = 120;
    static constexpr std::int64_t kSecondsSlack = 2;

    // The longest a ticket may be kept for a game of `frames` frames.
    static std::int64_t latestMillis(std::uint32_t frames);
};

// The wall-clock seconds a recorded stream read, each with the frame it was read in.
struct SecondReading {
    std::uint32_t frame = 0;
    std::int64_t second = 0;
};
// Reads them from a stream (ReplayStream.h's tokens); false when the stream is malformed.
bool readSeconds(const std::uint8_t* stream, std::size_t size, std::vector<SecondReading>& out);

struct LiveVerdict {
    bool live = false;
    std::string why; // when not live, a sentence saying which bound it missed
};

LiveVerdict checkLive(std::int64_t ticketIssuedMillis, std::int64_t arrivedMillis, std::uint32_t frames,
                      const std::vector<SecondReading>& seconds);
