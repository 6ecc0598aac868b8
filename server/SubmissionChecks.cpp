/*
 * Validates the parts of a score submission (replay bytes, player name, bearer key and
 * identifiers) and turns each failure into a Refusal that carries an HTTP status, a reason code
 * and a sentence for a person. checkReplayHeader reads a few fixed little-endian fields straight
 * from the bytes, so a wrong format, wrong rules or too many frames is refused before the full
 * ReplayFile::decode runs. checkKey reduces the key to the SHA-256 hex of its 32 bytes, and
 * tagOfKeyHash derives the short public tag from that hash. hexOf and the functions built on it
 * produce lowercase hex, the alphabet that isId and isTicket accept.
 */
#include "SubmissionChecks.h"

#include "core/replay/ReplayFile.h"

#include <cstdio>
#include <cstring>
#include <openssl/evp.h>
#include <stdexcept>
#include <sys/random.h>

namespace
{
// Little-endian: the bytes 01 02 03 04 give 0x04030201. The caller must ensure four bytes are
// readable at p.
std::uint32_t get32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Eight zero-padded lowercase digits, so 0xabc gives "00000abc". The nine chars leave room for
// snprintf's terminator.
std::string hex8(std::uint32_t v)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(v));
    return text;
}

// True only when s has exactly length characters and every one of them is in alphabet.
bool allOf(const std::string& s, std::size_t length, const char* alphabet)
{
    return s.size() == length && s.find_first_not_of(alphabet) == std::string::npos;
}

// Crockford base32 leaves out I, L, O and U, and isTag accepts only these uppercase characters.
constexpr char kCrockford[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr char kHex[] = "0123456789abcdef";
} // namespace

std::optional<Refusal> checkReplayHeader(const std::vector<std::uint8_t>& body, std::uint32_t tableRules,
                                         const SubmissionBounds& bounds, ReplayHeader& header)
{
    const std::uint8_t* p = body.data();
    // The magic is tested before the length, so a short file of another kind is reported as not a
    // replay rather than as cut short.
    if (body.size() < 4 || std::memcmp(p, ReplayFile::kMagic, 4) != 0) {
        return Refusal{400, "malformed", "This is not a Helixir replay."};
    }
    // Only after this size check are the version, rules and frame fields below read directly from
    // the bytes.
    if (body.size() < ReplayFile::kHeaderSize + ReplayFile::kChecksumSize) {
        return Refusal{400, "malformed", "The replay is cut short."};
    }
    // The format version is two little-endian bytes at offset 4.
    const unsigned version = p[4] | p[5] << 8;
    if (version != ReplayFile::kVersion) {
        return Refusal{409, "other-rules",
                       "This replay is of format " + std::to_string(version) + "; this table takes format " +
                           std::to_string(ReplayFile::kVersion) + "."};
    }
    // The rules fingerprint is at offset 6. A mismatch gives 409 rather than 400, because the file
    // may be well formed but recorded under other rules.
    const std::uint32_t rules = get32(p + 6);
    if (rules != tableRules) {
        return Refusal{409, "other-rules",
                       "This replay was recorded by rules " + hex8(rules) + "; this table takes rules " +
                           hex8(tableRules) + "."};
    }
    // The frame count is at offset 15. It is checked against the table's bound before the whole
    // file is decoded.
    const std::uint32_t frames = get32(p + 15);
    if (frames > bounds.maxFrames) {
        return Refusal{400, "too-long",
                       "This replay has " + std::to_string(frames) + " frames; this table takes at most " +
                           std::to_string(bounds.maxFrames) + "."};
    }
    ReplayFile file;
    std::string why;
    // The full decode checks the rest of the file, and why receives the decoder's reason for the
    // message.
    if (ReplayFile::decode(body, file, why) != ReplayFile::OK) {
        return Refusal{400, "malformed", "The replay cannot be used: " + why + "."};
    }
    // The header is taken from the decoded file and is written only when every check has passed.
    header.rules = file.rules;
    header.character = file.character;
    header.score = file.score;
    header.frames = file.frames;
    return std::nullopt;
}

std::optional<Refusal> checkName(const std::string& name)
{
    if (allOf(name, 3, "ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
        return std::nullopt;
    }
    return Refusal{400, "bad-name", "A name is three letters from A to Z."};
}

std::optional<Refusal> checkKey(const std::string& authorization, std::string& keyHash)
{
    static const std::string bearer = "Bearer ";
    const Refusal bad{401, "bad-key",
                      "A key is sent as \"Authorization: Bearer\" and 64 lowercase hex digits."};
    if (authorization.compare(0, bearer.size(), bearer) != 0) {
        return bad;
    }
    const std::string key = authorization.substr(bearer.size());
    if (!allOf(key, 64, kHex)) {
        return bad;
    }
    std::uint8_t bytes[32];
    for (std::size_t i = 0; i < 32; ++i) {
        // Only 0-9 and a-f can reach this point, so c - 'a' + 10 yields 10 to 15.
        const auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
        bytes[i] = static_cast<std::uint8_t>(nibble(key[2 * i]) << 4 | nibble(key[2 * i + 1]));
    }
    // Only the hash of the decoded bytes leaves this function. The key text itself is not
    // returned.
    keyHash = sha256Hex(bytes, sizeof bytes);
    return std::nullopt;
}

std::string tagOfKeyHash(const std::string& keyHash)
{
    // The first five hex digits are the hash's first 20 bits.
    unsigned bits = 0;
    // A hash starting "abcde" gives bits 0xABCDE. A hash shorter than five digits gives fewer
    // bits, and the tag's leading characters stay '0'.
    for (std::size_t i = 0; i < 5 && i < keyHash.size(); ++i) {
        const char c = keyHash[i];
        bits = bits << 4 | static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    std::string tag(4, '0');
    // Fills from the right, five bits per character. 0xABCDE splits into 21, 15, 6 and 30, which
    // gives the tag "NF6Y".
    for (int i = 3; i >= 0; --i) {
        tag[static_cast<std::size_t>(i)] = kCrockford[bits & 31];
        bits >>= 5;
    }
    return tag;
}

bool isTag(const std::string& tag)
{
    return allOf(tag, 4, kCrockford);
}

bool isId(const std::string& id)
{
    return allOf(id, 64, kHex);
}

bool isTicket(const std::string& ticket)
{
    return allOf(ticket, 32, kHex);
}

std::string hexOf(const std::uint8_t* data, std::size_t size)
{
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // High nibble first, so the byte 0x3f becomes "3f".
        out += kHex[data[i] >> 4];
        out += kHex[data[i] & 15];
    }
    return out;
}

std::string sha256Hex(const std::uint8_t* data, std::size_t size)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_Digest sets length to the digest size, 32 for SHA-256. A failure throws instead of
    // returning an empty string.
    if (EVP_Digest(data, size, digest, &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    return hexOf(digest, length);
}

std::string randomHex(std::size_t bytes)
{
    std::vector<std::uint8_t> buffer(bytes);
    std::size_t got = 0;
    // getrandom may return fewer bytes than asked for, so it is called until the buffer is full.
    // Any result of zero or below throws.
    while (got < bytes) {
        const ssize_t n = getrandom(buffer.data() + got, bytes - got, 0);
        if (n <= 0) {
            throw std::runtime_error("no random bytes");
        }
        got += static_cast<std::size_t>(n);
    }
    // The result is twice as long as the byte count: 16 bytes give the 32 digits that isTicket
    // accepts.
    return hexOf(buffer.data(), bytes);
}
