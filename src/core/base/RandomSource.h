#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// The process-wide pseudo-random generator behind every Random: the same additive feedback
// generator as the C library's srand()/rand() (31 words, taps 3 apart, the seed spread by the
// minimal standard generator and the first 310 results dropped), so the same seed gives the
// same numbers as rand() on every machine the game runs on, and scrambled files stay readable
// everywhere. Written out here because the game reseeds very often (every new segment, every
// scrambled line): seeding remembers the state each recent seed produces, and a draw is a few
// instructions that inline into pixel loops.
class RandomSource
{
  public:
    static constexpr int kMax = 2147483647;       // the largest value next() returns
    static constexpr std::size_t kLineExtra = 31; // a Stream's line: this many words more than numbers

    // Restarts the sequence from a seed, as srand(seed) does.
    static void seed(std::uint32_t value);

    // The next number in 0..kMax, as rand() gives it.
    static int next()
    {
        State& s = current;
        const std::uint32_t value = (s.words[s.front] += s.words[s.rear]);
        s.front = s.front == kWords - 1 ? 0 : s.front + 1;
        s.rear = s.rear == kWords - 1 ? 0 : s.rear + 1;
        return static_cast<int>(value >> 1);
    }

    // The next n numbers, in order, as n calls of next() would give them (much faster).
    static void fill(int* out, std::size_t n);

    // Numbers for a loop that uses each as it is made: the sequence laid out in a line of
    // kLineExtra + n words for n numbers (the caller's buffer), so a number is one add with no
    // wrap-around checks. Gives the numbers next() would; the generator carries on after them
    // once the stream is finished or destroyed. Nothing else draws while a stream is open.
    class Stream
    {
      public:
        explicit Stream(std::uint32_t* line) : at(line)
        {
            // The ring holds the last kWords numbers starting at `front`: straighten it out.
            const int tail = kWords - current.front;
            for (int i = 0; i < tail; ++i) {
                line[i] = current.words[static_cast<std::size_t>(current.front + i)];
            }
            for (int i = tail; i < kWords; ++i) {
                line[i] = current.words[static_cast<std::size_t>(i - tail)];
            }
        }
        ~Stream() { finish(); }
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;

        int next()
        {
            const std::uint32_t value = at[0] + at[kWords - kSeparation];
            at[kWords] = value;
            ++at;
            return static_cast<int>(value >> 1);
        }

        // Hands the next n numbers to use(number), in order. The line's position stays in a
        // register while `use` stores through pointers the compiler cannot tell apart from it.
        template <typename Use> void forEach(std::size_t n, Use&& use)
        {
            std::uint32_t* p = at;
            for (; n != 0; --n, ++p) {
                const std::uint32_t value = p[0] + p[kWords - kSeparation];
                p[kWords] = value;
                use(static_cast<int>(value >> 1));
            }
            at = p;
        }

        // Hands the generator the state after the numbers drawn so far.
        void finish()
        {
            if (finished) {
                return;
            }
            finished = true;
            for (int i = 0; i < kWords; ++i) {
                current.words[static_cast<std::size_t>(i)] = at[i];
            }
            current.front = 0;
            current.rear = kWords - kSeparation;
        }

      private:
        std::uint32_t* at; // at[0] .. at[kWords - 1] are the last kWords numbers made
        bool finished = false;
    };

  private:
    static constexpr int kWords = 31;
    static_assert(kLineExtra == kWords);
    static constexpr int kSeparation = 3;

    struct State {
        std::array<std::uint32_t, kWords> words;
        int front;
        int rear;
    };

    // The state srand(value) gives: the seed spread over the words by the minimal standard
    // generator (16807 * x mod 2^31 - 1), then 310 results dropped.
    static constexpr State spread(std::uint32_t value)
    {
        State s{};
        if (value == 0) {
            value = 1;
        }
        std::int32_t word = static_cast<std::int32_t>(value);
        s.words[0] = static_cast<std::uint32_t>(word);
        for (int i = 1; i < kWords; ++i) {
            // Schrage's method: no overflow in 32 bits.
            const std::int32_t hi = word / 127773;
            const std::int32_t lo = word % 127773;
            word = 16807 * lo - 2836 * hi;
            if (word < 0) {
                word += 2147483647;
            }
            s.words[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(word);
        }
        s.front = kSeparation;
        s.rear = 0;
        for (int i = 0; i < kWords * 10; ++i) {
            s.words[static_cast<std::size_t>(s.front)] += s.words[static_cast<std::size_t>(s.rear)];
            s.front = s.front == kWords - 1 ? 0 : s.front + 1;
            s.rear = s.rear == kWords - 1 ? 0 : s.rear + 1;
        }
        return s;
    }

    // Before any seeding the sequence is that of seed 1, as with the C library.
    static inline State current = spread(1);
};
