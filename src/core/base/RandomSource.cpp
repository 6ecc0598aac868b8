#include "core/base/RandomSource.h"

namespace
{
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
    constexpr std::size_t kChunk = 1020; // a multiple of three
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
        // Three at a time: each of three neighbours depends only on numbers at least three back.
        std::size_t i = 0;
        for (; i + 3 <= count; i += 3) {
            const std::uint32_t a = line[i] + line[i + kWords - kSeparation];
            const std::uint32_t b = line[i + 1] + line[i + 1 + kWords - kSeparation];
            const std::uint32_t c = line[i + 2] + line[i + 2 + kWords - kSeparation];
            line[kWords + i] = a;
            line[kWords + i + 1] = b;
            line[kWords + i + 2] = c;
            out[i] = static_cast<int>(a >> 1);
            out[i + 1] = static_cast<int>(b >> 1);
            out[i + 2] = static_cast<int>(c >> 1);
        }
        for (; i < count; ++i) {
            line[kWords + i] = line[i] + line[i + kWords - kSeparation];
            out[i] = static_cast<int>(line[kWords + i] >> 1);
        }
        for (std::size_t k = 0; k < kWords; ++k) {
            line[k] = line[count + k];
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
