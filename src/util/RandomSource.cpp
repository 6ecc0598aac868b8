#include "util/RandomSource.h"

namespace {
// Seeded states remembered: the clock's second and the seed bytes of scrambled lines come back
// again and again, and spreading a seed costs hundreds of steps.
constexpr int kCached = 8;
} // namespace

void RandomSource::seed(std::uint32_t value)
{
    struct Entry {
        std::uint32_t seed;
        bool used;
        State seeded;
    };
    static Entry cache[kCached] = {};
    static int nextSlot = 0;

    for (const Entry& e : cache) {
        if (e.used && e.seed == value) {
            current = e.seeded;
            return;
        }
    }
    Entry& e = cache[nextSlot];
    nextSlot = (nextSlot + 1) % kCached;
    e.seed = value;
    e.used = true;
    e.seeded = spread(value);
    current = e.seeded;
}

void RandomSource::fill(int* out, std::size_t n)
{
    // Each number is x[k] = x[k-31] + x[k-3] (mod 2^32), handed out shifted right by one. Laid
    // out in a straight line, a chunk of them is one add per number with no wrap-around checks.
    constexpr std::size_t kChunk = 1024;
    std::uint32_t line[kWords + kChunk];
    // The ring holds x[k-31] .. x[k-1] starting at `front`.
    const int tail = kWords - current.front;
    for (int i = 0; i < tail; ++i) {
        line[i] = current.words[static_cast<std::size_t>(current.front + i)];
    }
    for (int i = tail; i < kWords; ++i) {
        line[i] = current.words[static_cast<std::size_t>(i - tail)];
    }
    while (n > 0) {
        const std::size_t count = n < kChunk ? n : kChunk;
        for (std::size_t i = 0; i < count; ++i) {
            line[kWords + i] = line[i] + line[i + kWords - kSeparation];
            out[i] = static_cast<int>(line[kWords + i] >> 1);
        }
        for (int i = 0; i < kWords; ++i) {
            line[i] = line[count + static_cast<std::size_t>(i)];
        }
        out += count;
        n -= count;
    }
    for (int i = 0; i < kWords; ++i) {
        current.words[static_cast<std::size_t>(i)] = line[i];
    }
    current.front = 0;
    current.rear = kWords - kSeparation;
}
