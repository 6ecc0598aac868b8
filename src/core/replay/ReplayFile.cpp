/*
 * Builds and reads the replay file format. encode lays out the header fields, the stream and a
 * trailing checksum. load runs readBytes, then fromBytes, which runs decode and then compares the
 * rules fingerprint. Each step that fails stops the chain, sets `why` to a message for the player
 * and returns its Status. decode's checks run in a fixed order, so the first problem found is the
 * one reported.
 */
#include "core/replay/ReplayFile.h"

#include "core/data/AtomicFile.h"
#include "core/data/RegularFile.h"
#include "core/replay/ReplayStream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Low byte first: 0x0102 becomes 02 01.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

// The caller guarantees two readable bytes; decode only reads the header once the size is at least
// kHeaderSize + kChecksumSize.
std::uint16_t get16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t get32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
} // namespace

std::uint32_t crc32(const std::uint8_t* data, std::size_t size)
{
    // Built once, on the first call; initialization of a static local happens only once even with
    // several threads.
    static const auto table = [] {
        std::vector<std::uint32_t> t(256);
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    // The register starts at all ones and is inverted at the end, so empty input gives 0.
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

std::vector<std::uint8_t> ReplayFile::encode() const
{
    std::vector<std::uint8_t> out;
    // Reserves the exact final size: header, stream and checksum.
    out.reserve(kHeaderSize + stream.size() + kChecksumSize);
    for (const char c : kMagic) {
        out.push_back(static_cast<std::uint8_t>(c));
    }
    put16(out, version);
    put32(out, rules);
    out.push_back(character);
    put32(out, score);
    put32(out, frames);
    put32(out, static_cast<std::uint32_t>(stream.size()));
    out.insert(out.end(), stream.begin(), stream.end());
    // The checksum covers every byte pushed so far, header and stream alike.
    put32(out, crc32(out.data(), out.size()));
    return out;
}

ReplayFile::Status ReplayFile::readBytes(const std::string& path, std::vector<std::uint8_t>& bytes,
                                         std::string& why)
{
    bytes.clear();
    const int fd = openRegularFile(path);
    if (fd < 0) {
        // EINVAL from openRegularFile is reported as a path that is not a regular file.
        why = errno == EINVAL ? NOT_A_REGULAR_FILE : std::strerror(errno);
        return UNREADABLE;
    }
    struct stat st {
    };
    // The size is checked before anything is allocated, so an oversized file costs no memory.
    if (fstat(fd, &st) != 0 || st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > kMaxFileSize) {
        why = "larger than a replay can be";
        close(fd);
        return UNREADABLE;
    }
    // Read at most one byte more than the limit: a file that grew meanwhile is still bounded.
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    std::uint8_t extra = 0;
    for (;;) {
        // Once `bytes` is full, reads go into one spare byte; any data arriving there means the
        // file grew after fstat.
        std::uint8_t* into = got < bytes.size() ? bytes.data() + got : &extra;
        const std::size_t want = got < bytes.size() ? bytes.size() - got : 1;
        const ssize_t n = read(fd, into, want);
        // An interrupted read is retried rather than treated as an error.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            why = std::strerror(errno);
            close(fd);
            return UNREADABLE;
        }
        if (n == 0) {
            break;
        }
        if (got >= bytes.size()) {
            why = "it changed while it was read";
            close(fd);
            return UNREADABLE;
        }
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    // Trims to what was read, in case the file shrank after fstat.
    bytes.resize(got);
    return OK;
}

ReplayFile::Status ReplayFile::decode(const std::vector<std::uint8_t>& bytes, ReplayFile& out,
                                      std::string& why)
{
    if (bytes.empty()) {
        why = "the file is empty";
        return MALFORMED;
    }
    // The size test keeps memcmp within the buffer; a three-byte file is reported as not a replay.
    if (bytes.size() < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0) {
        why = "not a Helixir replay";
        return MALFORMED;
    }
    // The smallest well-formed file is 27 bytes: a header and a checksum around an empty stream.
    if (bytes.size() < kHeaderSize + kChecksumSize) {
        why = "the file is cut short";
        return MALFORMED;
    }
    const std::uint8_t* p = bytes.data();
    out.version = get16(p + 4);
    // A different version returns OTHER_RULES, not MALFORMED, before any other field is read.
    if (out.version != kVersion) {
        why = "replay format version " + std::to_string(out.version) + " (this game reads version " +
              std::to_string(kVersion) + ")";
        return OTHER_RULES;
    }
    out.rules = get32(p + 6);
    out.character = p[10];
    out.score = get32(p + 11);
    out.frames = get32(p + 15);
    const std::uint32_t length = get32(p + 19);
    // The subtraction cannot wrap, given the size check above. Example: a 40-byte file allows a
    // 13-byte stream, so a length of 20 is cut short and 10 leaves bytes after the end.
    if (length != bytes.size() - kHeaderSize - kChecksumSize) {
        why = length > bytes.size() - kHeaderSize - kChecksumSize ? "the file is cut short"
                                                                  : "the file has bytes after its end";
        return MALFORMED;
    }
    // body is also the offset of the stored checksum.
    const std::size_t body = kHeaderSize + length;
    if (crc32(p, body) != get32(p + body)) {
        why = "the checksum does not match: the file was changed or damaged";
        return MALFORMED;
    }
    if (out.character < 1 || out.character > 3) {
        why = "no such character: " + std::to_string(out.character);
        return MALFORMED;
    }
    // A negative count means the stream could not be walked; the count must also equal the frames
    // field.
    const long frames = countStreamFrames(p + kHeaderSize, length);
    if (frames < 0 || static_cast<std::uint64_t>(frames) != out.frames) {
        why = "the recorded input is damaged";
        return MALFORMED;
    }
    // On the failure paths above, `out`'s header fields may already be overwritten; the stream is
    // copied only here, after every check passed.
    out.stream.assign(p + kHeaderSize, p + body);
    return OK;
}

ReplayFile::Status ReplayFile::fromBytes(const std::vector<std::uint8_t>& bytes, std::uint32_t currentRules,
                                         ReplayFile& out, std::string& why)
{
    Status s = decode(bytes, out, why);
    // The fingerprint is compared only after decode succeeds. A mismatch turns OK into OTHER_RULES
    // and prints both values as eight zero-padded hex digits.
    if (s == OK && out.rules != currentRules) {
        // In hex, as tools/replay-header.py shows it.
        char fingerprints[64];
        std::snprintf(fingerprints, sizeof fingerprints, "fingerprint %08x, these rules %08x",
                      static_cast<unsigned>(out.rules), static_cast<unsigned>(currentRules));
        why = std::string("recorded by other rules of the game (") + fingerprints + ")";
        s = OTHER_RULES;
    }
    return s;
}

ReplayFile::Status ReplayFile::load(const std::string& path, std::uint32_t currentRules, ReplayFile& out,
                                    std::string& why)
{
    std::vector<std::uint8_t> bytes;
    const Status s = readBytes(path, bytes, why);
    // A readBytes failure is returned unchanged, with its own message.
    return s == OK ? fromBytes(bytes, currentRules, out, why) : s;
}

bool writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& why)
{
    // errno, as left by the failed replace, supplies the message.
    if (!AtomicFile::replace(path, std::string(bytes.begin(), bytes.end()))) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}
