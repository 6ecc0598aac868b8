#pragma once
#include <cstdint>

// The remainder of a 32-bit division by multiplying with a reciprocal kept for the divisor, for
// processors without a divide instruction (the handheld's ARMv4T calls a library routine of some
// forty instructions for every `%`). Exact for every n and every divisor d >= 1.
namespace Remainder
{
// The reciprocal to keep for divisor d >= 1: floor((2^32 - 1) / d), at most 1 below 2^32 / d.
inline std::uint32_t reciprocalOf(std::uint32_t d)
{
    return 0xFFFFFFFFu / d;
}

// n % d, given reciprocal == reciprocalOf(d). n * reciprocal / 2^32 lies within 1 below n / d
// (d * reciprocal is within d of 2^32), so the estimated quotient is the true one or 1 short:
// one correction makes the remainder exact.
inline std::uint32_t of(std::uint32_t n, std::uint32_t d, std::uint32_t reciprocal)
{
    const auto quotient = static_cast<std::uint32_t>((std::uint64_t{n} * reciprocal) >> 32);
    std::uint32_t rest = n - quotient * d;
    if (rest >= d) {
        rest -= d;
    }
    return rest;
}
} // namespace Remainder
