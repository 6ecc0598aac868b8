#pragma once
#include "core/base/Random.h"

#include <cstdint>
#include <string>

// Reversible scrambling of one line of a data file, so that neither data file can be read or
// edited as plain text. A scrambled line is the scrambled characters, the seed byte and a 0 byte.
// Each character is shifted by a key value drawn from the process-wide rand() after srand(seed
// byte); the seed byte comes from the clock's current second.
//
// Encoding and decoding reseed the process-wide generator: random effects drawn afterwards
// continue from the seed byte until something reseeds from the clock again.
class TextScrambler
{
  public:
    // Key values lie in [0, KEY_RANGE]. A character code from 1 to 127 plus any key stays below
    // 256, so such text is never redrawn and always decodes to itself.
    static constexpr int KEY_RANGE = 128;
    static_assert(KEY_RANGE + 127 < 256, "a shifted character must not wrap around");

    Random generator;  // draws the key values, range [0, KEY_RANGE]
    std::uint8_t seed; // the seed byte of the last line encoded or decoded

    // Seeds from the low 8 bits of the clock's current second and sets the key range.
    TextScrambler();

    // Scrambles text up to its first 0 byte: scrambled characters (none of them 0), the seed
    // byte, a 0 byte.
    std::string encode(const std::string& text);

    // Restores a line: the byte before the first 0 byte (or the last byte, as in a line read back
    // from a file) is the seed byte, the bytes before it the scrambled characters. Empty input,
    // or input without a byte before its 0 byte, gives empty text.
    std::string decode(std::string stored);

    // The seed byte encode uses in a given second: its low 8 bits, except that 0 would end the
    // line early when read back and "\n" would split it, so for those the next second's value
    // is used (1 and 11).
    static std::uint8_t seedForSecond(long seconds);

  private:
    int nextKey() { return generator.nextInt(); }
};
