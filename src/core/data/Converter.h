#pragma once
#include <string>

// Number <-> text conversions with the standard string-stream rules: plain decimals, floats in
// general notation with 6 significant digits, and text read as far as it forms a number
// (0 when it does not start with one or does not fit).
class Converter
{
  public:
    std::string toString(int value) const;
    std::string toString(long value) const;
    std::string toString(short value) const;
    std::string toString(float value) const;
    std::string toString(double value) const;

    int toInt(const std::string& text) const;
    short toShort(const std::string& text) const;
    long toLong(const std::string& text) const;
    float toFloat(const std::string& text) const;
    double toDouble(const std::string& text) const;
};
