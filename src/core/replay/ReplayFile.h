#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A recorded game as it is kept on disk (all numbers little-endian, no padding):
//
//   offset size
//   0      4    magic "HXRP"
//   4      2    format version (1)
//   6      4    fingerprint of the rules that recorded it
//   10     1    character (1 Speed, 2 Poison, 3 Strength)
//   11     4    score at game over
//   15     4    frames played
//   19     4    length of the stream in bytes
//   23     n    the stream (see ReplayStream.h)
//   23+n   4    CRC-32 (as zlib's) of every byte before it
struct ReplayFile {
    static constexpr char kMagic[4] = {'H', 'X', 'R', 'P'};
    static constexpr std::uint16_t kVersion = 1;
    static constexpr std::size_t kHeaderSize = 23;
    static constexpr std::size_t kChecksumSize = 4;
    // Hours of play are a few megabytes; anything larger is refused before it is read.
    static constexpr std::size_t kMaxFileSize = 16u * 1024u * 1024u;

    std::uint16_t version = kVersion;
    std::uint32_t rules = 0;
    std::uint8_t character = 0;
    std::uint32_t score = 0;
    std::uint32_t frames = 0;
    std::vector<std::uint8_t> stream;

    std::vector<std::uint8_t> encode() const;

    // Why a file could not be used. Anything but OK comes with a message for the player.
    enum Status { OK, UNREADABLE, MALFORMED, OTHER_RULES };

    // Reads a whole file's bytes: refuses what is not a regular file, or larger than
    // kMaxFileSize, without reading it.
    static Status readBytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& why);
    // Decodes a file's bytes: magic, version, lengths, checksum and the stream's shape. The rules
    // fingerprint is not checked here.
    static Status decode(const std::vector<std::uint8_t>& bytes, ReplayFile& out, std::string& why);
    // Decodes, then checks the fingerprint against the given rules.
    static Status fromBytes(const std::vector<std::uint8_t>& bytes, std::uint32_t currentRules,
                            ReplayFile& out, std::string& why);
    // Reads, decodes and checks the fingerprint.
    static Status load(const std::string& path, std::uint32_t currentRules, ReplayFile& out,
                       std::string& why);
};

// CRC-32 as zlib and Python's zlib.crc32 compute it.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size);

// Writes the file whole or not at all, as every file of the game is written (AtomicFile::replace):
// the path holds either nothing or the whole file. False with the reason on failure.
bool writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& why);
