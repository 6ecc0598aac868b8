#include "core/base/RandomSource.h"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace
{

// The game's generator must give exactly the C library's numbers: scrambled files written by
// one build are read by another, and a fixed clock must replay the same game everywhere.
TEST(RandomSource, SameNumbersAsTheCLibraryForEverySeed)
{
    std::vector<unsigned> seeds;
    for (unsigned s = 0; s < 600; ++s)
        seeds.push_back(s);
    for (unsigned s : {1000000u, 1700000000u, 2147483647u, 2147483648u, 4294967295u, 127773u, 16807u}) {
        seeds.push_back(s);
    }
    for (unsigned seed : seeds) {
        std::srand(seed);
        RandomSource::seed(seed);
        for (int i = 0; i < 400; ++i) {
            ASSERT_EQ(std::rand(), RandomSource::next()) << "seed " << seed << " draw " << i;
        }
    }
}

TEST(RandomSource, ReseedingWithARememberedSeedRestartsTheSequence)
{
    // More seeds than are remembered, in turns, each restarting exactly.
    for (int round = 0; round < 3; ++round) {
        for (unsigned seed = 50; seed < 70; ++seed) {
            RandomSource::seed(seed);
            std::srand(seed);
            for (int i = 0; i < 40; ++i) {
                ASSERT_EQ(std::rand(), RandomSource::next()) << seed;
            }
        }
    }
}

TEST(RandomSource, LongRunsStayInStep)
{
    RandomSource::seed(424242);
    std::srand(424242);
    for (int i = 0; i < 200000; ++i) {
        ASSERT_EQ(std::rand(), RandomSource::next()) << i;
    }
}

} // namespace

namespace
{

TEST(RandomSource, FillGivesTheSameNumbersAsRepeatedDraws)
{
    for (std::size_t n : {0u, 1u, 2u, 30u, 31u, 32u, 255u, 256u, 257u, 1000u}) {
        RandomSource::seed(99);
        std::srand(99);
        RandomSource::next(); // start mid-ring
        std::rand();
        std::vector<int> filled(n);
        RandomSource::fill(filled.data(), n);
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(std::rand(), filled[i]) << n << " at " << i;
        }
        for (int i = 0; i < 100; ++i) {
            ASSERT_EQ(std::rand(), RandomSource::next()) << n << " after, " << i;
        }
    }
}

TEST(RandomSource, StreamGivesTheSameNumbersAsRepeatedDraws)
{
    // Streams of several lengths, started at several places in the ring, some used only in part.
    for (std::size_t n : {0u, 1u, 3u, 30u, 31u, 32u, 62u, 1000u}) {
        for (int skipped : {0, 1, 17, 30}) {
            for (bool partly : {false, true}) {
                RandomSource::seed(7);
                std::srand(7);
                for (int i = 0; i < skipped; ++i) {
                    RandomSource::next();
                    std::rand();
                }
                std::vector<std::uint32_t> line(RandomSource::kLineExtra + n);
                const std::size_t used = partly ? n / 2 : n;
                {
                    RandomSource::Stream stream(line.data());
                    for (std::size_t i = 0; i < used; ++i) {
                        ASSERT_EQ(std::rand(), stream.next()) << n << " at " << i;
                    }
                }
                for (int i = 0; i < 100; ++i) {
                    ASSERT_EQ(std::rand(), RandomSource::next()) << n << " after, " << i;
                }
            }
        }
    }
}

} // namespace
