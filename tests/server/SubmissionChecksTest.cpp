/*
 * Tests the checks a submission goes through: the replay header against the table's rules and
 * frame bound, the three-letter name, the Bearer key and its hash, and the tag taken from that
 * hash. It also tests sha256Hex and randomHex, the per-key rate limiter, and the live check that
 * compares a ticket's time and a replay's recorded seconds with its arrival. Replays are built
 * with ReplayFile::encode from chosen header values, and one recorded game is read from the source
 * tree's fuzz seeds. Each check returns an optional Refusal whose status, reason and message the
 * tests inspect.
 */
#include "SubmissionChecks.h"

#include "LiveCheck.h"
#include "RateLimiter.h"
#include "core/replay/ReplayFile.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace
{
constexpr std::uint32_t kTableRules = 0x1234abcd;

// A small, well-formed replay of the given header values: a stream of `frames` frames.
std::vector<std::uint8_t> replay(std::uint32_t rules, std::uint32_t frames, std::uint16_t version = 1)
{
    // The version defaults to 1; passing another value makes a replay of another format.
    ReplayFile file;
    file.version = version;
    file.rules = rules;
    file.character = 1;
    file.score = 40;
    file.frames = frames;
    file.stream.assign(frames, 0x85); // each frame: controls unchanged, then its end
    return file.encode();
}

std::vector<std::uint8_t> fixture()
{
    // An unreadable file yields an empty vector, which the tests reject with an assertion before
    // using it.
    std::ifstream in(HELIXIR_SOURCE_DIR "/fuzz/seeds/game.hxr", std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string reasonOf(const std::optional<Refusal>& r)
{
    // Mapping "no refusal" to the empty reason lets one comparison cover both passing and refused
    // cases.
    return r ? r->reason : "";
}
} // namespace

TEST(SubmissionChecks, TheHeaderIsCheckedInOrder)
{
    SubmissionBounds bounds;
    bounds.maxFrames = 100;
    // Flipping the low bit of the last byte breaks the checksum. The variant under other rules
    // shows that the rules are checked first.
    std::vector<std::uint8_t> badChecksum = replay(kTableRules, 10);
    badChecksum.back() ^= 1;
    std::vector<std::uint8_t> otherRulesBadChecksum = replay(0x0badf00d, 10);
    otherRulesBadChecksum.back() ^= 1;
    std::vector<std::uint8_t> cut = replay(kTableRules, 10);
    cut.resize(cut.size() - 3);
    std::vector<std::uint8_t> extra = replay(kTableRules, 10);
    extra.push_back(0);
    // Another format and a cut or extended file are refused. Exactly maxFrames frames pass, while
    // one more gives too-long with status 400.
    const struct {
        const char* what;
        std::vector<std::uint8_t> body;
        int status;
        const char* reason;
    } cases[] = {
        {"empty", {}, 400, "malformed"},
        {"garbage", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, 400, "malformed"},
        {"magic only", {'H', 'X', 'R', 'P'}, 400, "malformed"},
        {"another format", replay(kTableRules, 10, 2), 409, "other-rules"},
        {"other rules", replay(0x0badf00d, 10), 409, "other-rules"},
        {"other rules before the checksum", otherRulesBadChecksum, 409, "other-rules"},
        {"one frame too many", replay(kTableRules, 101), 400, "too-long"},
        {"the checksum", badChecksum, 400, "malformed"},
        {"cut short", cut, 400, "malformed"},
        {"bytes after its end", extra, 400, "malformed"},
        {"at the frames' bound", replay(kTableRules, 100), 0, ""},
        {"fine", replay(kTableRules, 10), 0, ""},
    };
    for (const auto& c : cases) {
        ReplayHeader header;
        // The header is inspected only when there is no refusal.
        const auto refusal = checkReplayHeader(c.body, kTableRules, bounds, header);
        EXPECT_EQ(reasonOf(refusal), c.reason) << c.what;
        if (refusal) {
            EXPECT_EQ(refusal->status, c.status) << c.what;
            EXPECT_FALSE(refusal->message.empty()) << c.what;
        } else {
            EXPECT_EQ(header.rules, kTableRules) << c.what;
            EXPECT_EQ(header.score, 40u) << c.what;
        }
    }
}

TEST(SubmissionChecks, OtherRulesAreRefusedByName)
{
    ReplayHeader header;
    const auto refusal = checkReplayHeader(replay(0x0badf00d, 10), kTableRules, SubmissionBounds{}, header);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->message,
              "This replay was recorded by rules 0badf00d; this table takes rules 1234abcd.");
}

TEST(SubmissionChecks, TheRecordedGameReadsAsItsHeaderSays)
{
    const std::vector<std::uint8_t> game = fixture();
    ASSERT_FALSE(game.empty());
    ReplayHeader header;
    // Reads the rules as a little-endian value from bytes 6 to 9, so the test accepts whatever
    // rules the game was recorded under. The cast on the top byte keeps the shift by 24 out of
    // signed int.
    const std::uint32_t rules =
        game[6] | game[7] << 8 | game[8] << 16 | static_cast<std::uint32_t>(game[9]) << 24;
    EXPECT_FALSE(checkReplayHeader(game, rules, SubmissionBounds{}, header));
    EXPECT_EQ(header.character, 1);
    EXPECT_EQ(header.frames, 1041u);
    EXPECT_EQ(header.score, 795u);
}

TEST(SubmissionChecks, NamesAreThreeLettersAsNameEntryMakesThem)
{
    const struct {
        const char* name;
        bool ok;
    } cases[] = {{"AAA", true},  {"ZZZ", true},   {"BOB", true},  {"", false},
                 {"AB", false},  {"ABCD", false}, {"abc", false}, {"A1C", false},
                 {"A C", false}, {"[[[", false},  {"@@@", false}, {"\xc3\x89T", false}};
    for (const auto& c : cases) {
        const auto refusal = checkName(c.name);
        EXPECT_EQ(!refusal, c.ok) << c.name;
        if (refusal) {
            EXPECT_EQ(refusal->reason, "bad-name");
            EXPECT_EQ(refusal->status, 400);
        }
    }
}

TEST(SubmissionChecks, KeysAre64LowercaseHexDigitsSentAsBearer)
{
    const std::string key(64, 'a');
    const struct {
        std::string header;
        bool ok;
    } cases[] = {{"Bearer " + key, true},
                 {"Bearer " + std::string(63, 'a'), false},
                 {"Bearer " + std::string(65, 'a'), false},
                 {"Bearer " + std::string(64, 'A'), false},
                 {"Bearer " + std::string(63, 'a') + "g", false},
                 {"bearer " + key, false},
                 {"Basic " + key, false},
                 {key, false},
                 {"", false}};
    for (const auto& c : cases) {
        std::string hash;
        const auto refusal = checkKey(c.header, hash);
        EXPECT_EQ(!refusal, c.ok) << c.header;
        if (refusal) {
            EXPECT_EQ(refusal->reason, "bad-key");
            EXPECT_EQ(refusal->status, 401);
        }
    }
    // The hash is SHA-256 of the key's 32 bytes, never the key.
    std::string hash;
    ASSERT_FALSE(checkKey("Bearer " + std::string(64, '0'), hash));
    EXPECT_EQ(hash, "66687aadf862bd776c8fc18b8e9f8e20089714856ee233b3902a591d0d5f2925");
}

TEST(SubmissionChecks, TheTagIsTheHashsFirst20BitsInCrockfordBase32)
{
    // The first five hex digits of the hash give 20 bits, which become four base-32 characters.
    // Everything after them is ignored, which is why an 8-character input works.
    EXPECT_EQ(tagOfKeyHash(std::string(64, '0')), "0000");
    EXPECT_EQ(tagOfKeyHash("fffff" + std::string(59, '0')), "ZZZZ");
    EXPECT_EQ(tagOfKeyHash("00001" + std::string(59, 'f')), "0001");
    EXPECT_EQ(tagOfKeyHash("66687aad"), "CSM7"); // 0x66687 = 01100 11001 10100 00111
    EXPECT_TRUE(isTag("CSM7"));
    EXPECT_FALSE(isTag("csm7"));
    EXPECT_FALSE(isTag("CSMI")); // I, L, O, U are not Crockford's
    EXPECT_FALSE(isTag("CSM"));
}

TEST(SubmissionChecks, Sha256IsOpenSslsOfTheBytes)
{
    EXPECT_EQ(sha256Hex(reinterpret_cast<const std::uint8_t*>("abc"), 3),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Each random byte becomes two hex characters, so 16 bytes give 32. Two draws differing shows
    // the output is not fixed.
    EXPECT_EQ(randomHex(16).size(), 32u);
    EXPECT_NE(randomHex(16), randomHex(16));
}

TEST(RateLimiter, ABucketPerKeyRefillsWithTime)
{
    // Three takes at time 0 empty the bucket, so the fourth must wait. At 999 ms less than one
    // token has come back. At 1000 ms one has, and it is used at once.
    RateLimiter limiter(60, 3); // one a second, three at once
    EXPECT_EQ(limiter.take("a", 0), 0);
    EXPECT_EQ(limiter.take("a", 0), 0);
    EXPECT_EQ(limiter.take("a", 0), 0);
    EXPECT_EQ(limiter.take("a", 0), 1); // the fourth waits a second
    EXPECT_EQ(limiter.take("b", 0), 0); // another key has its own bucket
    EXPECT_EQ(limiter.take("a", 999), 1);
    EXPECT_EQ(limiter.take("a", 1000), 0);
    EXPECT_EQ(limiter.take("a", 1000), 1);
    // A minute refills far more than three tokens, but the bucket holds at most its burst, so the
    // fourth take must wait again.
    EXPECT_EQ(limiter.take("a", 60000), 0); // refilled, never beyond its burst
    EXPECT_EQ(limiter.take("a", 60000), 0);
    EXPECT_EQ(limiter.take("a", 60000), 0);
    EXPECT_EQ(limiter.take("a", 60000), 1);
}

namespace
{
// Seconds read every 15 frames from `start`, at `pace` real seconds per second of frames.
std::vector<SecondReading> steadySeconds(std::uint32_t frames, std::int64_t start, double pace = 1.0)
{
    // Readings come every 15 frames, half a second at 30 frames a second. Each second is start
    // plus the floor of f / 30 · pace. At pace 1, frame 45 reads start + 1.
    std::vector<SecondReading> out;
    for (std::uint32_t f = 0; f <= frames; f += 15) {
        out.push_back({f, start + static_cast<std::int64_t>(f / 30.0 * pace)});
    }
    return out;
}
} // namespace

TEST(LiveCheck, EachBoundHoldsOnItsSideAndNotBeyond)
{
    constexpr std::uint32_t frames = 5400;                        // a three-minute game
    constexpr std::int64_t ticket = 1'800'000'000'000;            // the ticket's server time
    constexpr std::int64_t play = frames * 1000 / 30;             // 180 000 ms at 30 frames a second
    const std::int64_t latest = LiveBounds::latestMillis(frames); // 190 800 + 30 000 + 5 000
    // The player's clock starts one second after the ticket's own second, inside the allowed skew.
    const auto seconds = steadySeconds(frames, ticket / 1000 + 1);
    std::vector<SecondReading> jump = seconds;
    // One reading in the middle jumps 10 s ahead, and in the other copy the last reading goes back
    // 3 s.
    jump[jump.size() / 2].second += 10;
    std::vector<SecondReading> back = seconds;
    back.back().second -= 3;
    const struct {
        const char* what;
        std::int64_t arrived;
        std::vector<SecondReading> seconds;
        bool live;
    } cases[] = {
        {"played and sent at once", ticket + play + 1500, seconds, true},
        {"soonest: the ticket came late by the most allowed", ticket + play - LiveBounds::kTicketLateMillis,
         seconds, true},
        {"sooner than that: planned and sent at once", ticket + play - LiveBounds::kTicketLateMillis - 1,
         seconds, false},
        {"latest: slow frames, slow name entry, slow network", ticket + latest, seconds, true},
        {"later than that: kept back or slowed down", ticket + latest + 1, seconds, false},
        {"slowed to 75 % (its clock slowed with it)", ticket + play * 4 / 3 + 1500, seconds, false},
        {"the player's clock ahead by the most allowed", ticket + play,
         steadySeconds(frames, ticket / 1000 + 120), true},
        {"ahead by more", ticket + play, steadySeconds(frames, ticket / 1000 + 121), false},
        {"behind by the most allowed", ticket + play, steadySeconds(frames, ticket / 1000 - 120), true},
        {"behind by more", ticket + play, steadySeconds(frames, ticket / 1000 - 121), false},
        {"seconds at the slowest pace", ticket + play, steadySeconds(frames, ticket / 1000, 1.06), true},
        {"seconds slower than frames (a slowed game, its seconds real)", ticket + play,
         steadySeconds(frames, ticket / 1000, 1.25), false},
        {"seconds faster than frames", ticket + play, steadySeconds(frames, ticket / 1000, 0.95), false},
        {"a second that jumps ahead", ticket + play, jump, false},
        {"a second that goes back", ticket + play, back, false},
        {"no seconds", ticket + play, {}, false},
    };
    for (const auto& c : cases) {
        const LiveVerdict v = checkLive(ticket, c.arrived, frames, c.seconds);
        EXPECT_EQ(v.live, c.live) << c.what << ": " << v.why;
        // A verdict is live exactly when it gives no reason, so every refusal must explain itself.
        EXPECT_EQ(v.why.empty(), c.live) << c.what;
    }
}

TEST(LiveCheck, TheRecordedGamesSecondsAdvanceWithItsFrames)
{
    const std::vector<std::uint8_t> game = fixture();
    ASSERT_GT(game.size(), ReplayFile::kHeaderSize + ReplayFile::kChecksumSize);
    std::vector<SecondReading> seconds;
    // The seconds are read from the stream alone, between the fixed-size header and the trailing
    // checksum.
    ASSERT_TRUE(readSeconds(game.data() + ReplayFile::kHeaderSize,
                            game.size() - ReplayFile::kHeaderSize - ReplayFile::kChecksumSize, seconds));
    ASSERT_FALSE(seconds.empty());
    EXPECT_EQ(seconds.front().second, 1700000000);
    EXPECT_EQ(seconds.back().second, 1700000034);
    EXPECT_EQ(seconds.back().frame, 1040u);
    // Played from a ticket issued as it started, sent a few seconds after its end: live. Sent
    // straight after the ticket (a game that was never played against it): not.
    const std::int64_t ticket = 1700000000LL * 1000;
    EXPECT_TRUE(checkLive(ticket, ticket + 1041 * 34 + 5000, 1041, seconds).live);
    EXPECT_FALSE(checkLive(ticket, ticket + 2000, 1041, seconds).live);
    const std::uint8_t damaged[] = {0x81};
    // A stream that cannot be parsed makes readSeconds return false.
    EXPECT_FALSE(readSeconds(damaged, sizeof damaged, seconds));
}
