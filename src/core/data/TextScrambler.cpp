/*
 * Scrambles and unscrambles single lines. Both directions seed the shared generator from one seed
 * byte and then draw one key per character, so decode replays the same key sequence as encode.
 * Encode takes the seed from the clock's current second; decode takes it from the stored line.
 * Both leave `seed` holding the byte they used.
 */
#include "core/data/TextScrambler.h"

#include "core/base/Clock.h"

namespace
{
std::uint8_t lowByte(long seconds)
{
    return static_cast<std::uint8_t>(static_cast<unsigned long>(seconds) & 0xFFu);
}
} // namespace

// The constructor seeds from the raw low byte, which may be 0 or "\n"; seedForSecond's adjustment
// applies only once encode runs.
TextScrambler::TextScrambler() : generator(), seed(lowByte(Clock::current().seconds()))
{
    generator.seed(seed);
    generator.setRange(0, KEY_RANGE);
}

std::uint8_t TextScrambler::seedForSecond(long seconds)
{
    const std::uint8_t byte = lowByte(seconds);
    // Example: second 256 has low byte 0, so second 257's byte 1 is used instead.
    if (byte == 0 || byte == '\n') {
        return lowByte(seconds + 1);
    }
    return byte;
}

std::string TextScrambler::encode(const std::string& text)
{
    seed = seedForSecond(Clock::current().seconds());
    generator.seed(seed);

    std::string out;
    out.reserve(text.size() + 2);
    for (const char ch : text) {
        const unsigned c = static_cast<unsigned char>(ch);
        if (c == 0) {
            break;
        }
        unsigned x;
        do {
            x = (c + static_cast<unsigned>(nextKey())) & 0xFFu;
        } while (x == 0);
        out += static_cast<char>(x);
    }
    out += static_cast<char>(seed);
    out += '\0';
    return out;
}

std::string TextScrambler::decode(std::string stored)
{
    if (stored.empty()) {
        return stored;
    }
    // A line read back from a file lost its 0 byte, so its last byte is the seed. Example: "xy" +
    // seed gives seedAt 3, with the seed at index 2.
    const std::size_t end = stored.find('\0'); // npos: the whole input, as read from a file
    const std::size_t seedAt = (end == std::string::npos ? stored.size() : end);
    if (seedAt == 0) {
        return std::string();
    }
    seed = static_cast<std::uint8_t>(stored[seedAt - 1]);
    generator.seed(seed);

    std::string out;
    out.reserve(seedAt - 1);
    // Draws keys in character order, starting from the same seed encode used.
    for (std::size_t i = 0; i + 1 < seedAt; ++i) {
        const unsigned x = static_cast<unsigned char>(stored[i]);
        unsigned d;
        do {
            d = (x - static_cast<unsigned>(nextKey())) & 0xFFu;
        } while (d == 0);
        out += static_cast<char>(d);
    }
    return out;
}
