#include "core/base/Remainder.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace
{

// The remainder by reciprocal equals the one by division, for divisors and numerators at every
// edge (1, powers of two and their neighbours, the largest values) and for a spread of others.
TEST(Remainder, EqualsDivisionsRemainderEverywhere)
{
    std::vector<std::uint32_t> edges = {0u,          1u,          2u,          3u,          5u,
                                        7u,          10u,         255u,        256u,        257u,
                                        65535u,      65536u,      65537u,      0x7FFFFFFEu, 0x7FFFFFFFu,
                                        0x80000000u, 0x80000001u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    std::mt19937 generator(12345);
    for (int i = 0; i < 200; ++i) {
        edges.push_back(static_cast<std::uint32_t>(generator()) >> (i % 32));
    }
    for (const std::uint32_t d : edges) {
        if (d == 0) {
            continue;
        }
        const std::uint32_t reciprocal = Remainder::reciprocalOf(d);
        std::vector<std::uint32_t> numerators = edges;
        for (const std::uint32_t k : {1u, 2u, 3u, 1000u}) {
            // Multiples of d and their neighbours, where an estimate one short shows.
            const std::uint64_t multiple = std::uint64_t{d} * k;
            for (const std::uint64_t n : {multiple - 1, multiple, multiple + 1}) {
                if (n <= 0xFFFFFFFFu) {
                    numerators.push_back(static_cast<std::uint32_t>(n));
                }
            }
        }
        for (const std::uint32_t n : numerators) {
            ASSERT_EQ(n % d, Remainder::of(n, d, reciprocal)) << n << " % " << d;
        }
    }
}

} // namespace
