#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The checks a submission passes before anything of it is stored, in the order the service runs
// them (the size is the HTTP layer's: it is refused before the body is read). Each gives a
// refusal with its HTTP status, its stable reason (world-api.md) and a sentence for a person.
struct Refusal {
    int status = 400;
    std::string reason;
    std::string message;
};

// What the header of an accepted replay says.
struct ReplayHeader {
    std::uint32_t rules = 0;
    int character = 0;
    std::uint32_t score = 0;
    std::uint32_t frames = 0;
};

// The bounds a table sets.
struct SubmissionBounds {
    std::size_t maxBody = 2u * 1024u * 1024u;  // bytes; an hour of play is about 400 kB
    std::uint32_t maxFrames = 30u * 60u * 60u; // an hour at 30 frames a second
};

// The replay's bytes: magic, format version, the rules fingerprint against the table's, the
// bound on frames, then the whole file's shape (lengths, checksum, the recorded input).
std::optional<Refusal> checkReplayHeader(const std::vector<std::uint8_t>& body, std::uint32_t tableRules,
                                         const SubmissionBounds& bounds, ReplayHeader& header);

// Three letters A to Z, as the game's name entry makes them.
std::optional<Refusal> checkName(const std::string& name);

// The Authorization header: "Bearer " and 64 lowercase hex digits. Gives the key's SHA-256
// (of its 32 bytes) in hex; the key itself goes no further.
std::optional<Refusal> checkKey(const std::string& authorization, std::string& keyHash);

// The tag shown beside a name: the first 20 bits of the key's hash as four Crockford base32
// characters ("0123456789ABCDEFGHJKMNPQRSTVWXYZ").
std::string tagOfKeyHash(const std::string& keyHash);
// A tag as a request may name it: four Crockford base32 characters.
bool isTag(const std::string& tag);
// An id: 64 lowercase hex digits.
bool isId(const std::string& id);
// A ticket as the service makes them: 32 lowercase hex digits.
bool isTicket(const std::string& ticket);

// SHA-256 as 64 lowercase hex digits.
std::string sha256Hex(const std::uint8_t* data, std::size_t size);
std::string hexOf(const std::uint8_t* data, std::size_t size);
// Random bytes from the system (getrandom), as hex; throws std::runtime_error if there are none.
std::string randomHex(std::size_t bytes);
