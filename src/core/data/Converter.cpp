#include "core/data/Converter.h"

#include <cstdint>
#include <sstream>
#include <string>

namespace
{
template <typename T> std::string write(T value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// Reads one value of type T; 0 when nothing could be read or it does not fit (the stream then
// reports failure, and C++ would otherwise leave the clamped limit in the variable).
template <typename T> T read(const std::string& text)
{
    std::istringstream in(text);
    T value = 0;
    if (!(in >> value)) {
        return 0;
    }
    return value;
}
} // namespace

// Whole numbers are written as a stream writes them, plain decimal with a minus sign, without
// building a stream: the score line writes numbers every frame.
std::string Converter::toString(int value) const
{
    return std::to_string(value);
}
// "long" is the 32-bit long of the handheld: values beyond 32 bits do not occur.
std::string Converter::toString(long value) const
{
    return std::to_string(value);
}
std::string Converter::toString(short value) const
{
    return std::to_string(value);
}
std::string Converter::toString(float value) const
{
    return write(static_cast<double>(value));
}
std::string Converter::toString(double value) const
{
    return write(value);
}

int Converter::toInt(const std::string& text) const
{
    return read<int>(text);
}
short Converter::toShort(const std::string& text) const
{
    return read<short>(text);
}
long Converter::toLong(const std::string& text) const
{
    // Read as a 32-bit number, as on the handheld, so the same text gives the same value on
    // every machine.
    return static_cast<long>(read<std::int32_t>(text));
}
float Converter::toFloat(const std::string& text) const
{
    return read<float>(text);
}
double Converter::toDouble(const std::string& text) const
{
    return read<double>(text);
}
