#include "core/base/Random.h"

#include "core/base/Clock.h"
#include "core/base/RandomSource.h"
#include "core/base/Remainder.h"

#include <cstdint>

namespace
{
constexpr double kTwoToMinus31 = 4.656612873077393e-10;

// The handheld's ARMv4T has no divide instruction: there a remainder is taken by a reciprocal.
#if defined(__arm__) && !defined(__ARM_ARCH_EXT_IDIV__)
constexpr bool kDivisionIsACall = true;
#else
constexpr bool kDivisionIsACall = false;
#endif

// The span of the last draw there and its reciprocal: draws come in long series over one range
// (a particle's tremble, for every particle of an emitter). The game draws from one thread.
unsigned reciprocalSpan = 0;
unsigned reciprocal = 0;
} // namespace

void Random::reseedFromClock()
{
    RandomSource::seed(static_cast<std::uint32_t>(Clock::current().seconds()));
}

Random::Random() : max(1), min(0)
{
    reseedFromClock();
}

Random::Random(int minValue, int maxValue) : max(maxValue), min(minValue)
{
    reseedFromClock();
}

void Random::setRange(int minValue, int maxValue)
{
    min = minValue;
    max = maxValue;
}

void Random::seed(unsigned value)
{
    RandomSource::seed(value);
}

int Random::nextInt()
{
    const int r = RandomSource::next();
    // A range with max below min would divide by zero; it yields min instead. The span is
    // computed in 64 bits so that a range as wide as int itself cannot overflow.
    const std::int64_t span = static_cast<std::int64_t>(max) - min + 1;
    if (span <= 0) {
        return min;
    }
    if constexpr (sizeof(void*) < 8) {
        // On a 32-bit machine a 64-bit remainder is a long library call: take the same one in
        // 32 bits (a 64-bit machine divides 64 bits in one instruction).
        if (span > RandomSource::kMax) {
            return static_cast<int>(min + r); // r is below the span: r % span is r
        }
        const auto divisor = static_cast<unsigned>(span);
        if constexpr (kDivisionIsACall) {
            if (divisor != reciprocalSpan) {
                reciprocalSpan = divisor;
                reciprocal = Remainder::reciprocalOf(divisor);
            }
            return static_cast<int>(
                min + static_cast<int>(Remainder::of(static_cast<unsigned>(r), divisor, reciprocal)));
        }
        return static_cast<int>(min + static_cast<int>(static_cast<unsigned>(r) % divisor));
    }
    return static_cast<int>(min + r % span);
}

float Random::nextFloat()
{
    const float r = static_cast<float>(RandomSource::next());
    const float fmin = static_cast<float>(min);
    const float fmax = static_cast<float>(max);
    return fmin + ((fmax - fmin) * r) * static_cast<float>(kTwoToMinus31);
}

double Random::nextDouble()
{
    const double r = static_cast<double>(RandomSource::next());
    return min + ((static_cast<double>(max) - min) * r) * kTwoToMinus31;
}

int Random::nextBool()
{
    return RandomSource::next() & 1;
}
