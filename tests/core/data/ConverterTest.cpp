/*
 * Tests for Converter. Numbers become text in general notation with six significant digits. Text
 * becomes a number by skipping leading whitespace, taking an optional sign and the digits that
 * follow, and giving 0 when no digits are found or the value does not fit the target type.
 */
#include "core/data/Converter.h"

#include <gtest/gtest.h>

namespace
{

TEST(Converter, IntegersToText)
{
    Converter c;
    EXPECT_EQ("-42", c.toString(-42));
    EXPECT_EQ("0", c.toString(0));
    EXPECT_EQ("1234567", c.toString(1234567));
    EXPECT_EQ("-7", c.toString(static_cast<short>(-7)));
    EXPECT_EQ("99", c.toString(99L));
}

TEST(Converter, FloatsToTextInGeneralNotation)
{
    Converter c;
    struct Case {
        double value;
        const char* text;
    };
    // 1234567 has seven digits, so it is rounded to six significant ones and shown with an
    // exponent, 1.23457e+06.
    for (const Case k :
         {Case{2.5, "2.5"}, Case{1000000, "1e+06"}, Case{0.1, "0.1"}, Case{1234567, "1.23457e+06"},
          Case{0.00001, "1e-05"}, Case{0.5, "0.5"}, Case{100, "100"}}) {
        EXPECT_EQ(k.text, c.toString(static_cast<float>(k.value))) << k.value;
        EXPECT_EQ(k.text, c.toString(k.value)) << k.value;
    }
}

TEST(Converter, TextToInt)
{
    Converter c;
    struct Case {
        const char* text;
        int value;
    };
    // Out-of-range text gives 0 rather than the nearest limit, while 2147483647, the largest int,
    // still parses.
    for (const Case k : {Case{" 17", 17}, Case{"17abc", 17}, Case{"abc", 0}, Case{"", 0}, Case{"-3", -3},
                         Case{"99999999999", 0}, Case{"-99999999999", 0}, Case{"+8", 8},
                         Case{"2147483647", 2147483647}, Case{"\t\n 5", 5}}) {
        EXPECT_EQ(k.value, c.toInt(k.text)) << '"' << k.text << '"';
    }
}

TEST(Converter, OtherTypesFollowTheSameRules)
{
    Converter c;
    // 40000 is past a short's 32767 and gives 0; the toLong case expects 0 for 99999999999 as
    // well.
    EXPECT_EQ(0, c.toShort("40000"));
    EXPECT_EQ(-300, c.toShort("-300x"));
    EXPECT_EQ(0L, c.toLong("99999999999"));
    EXPECT_EQ(123L, c.toLong("123"));
    EXPECT_FLOAT_EQ(2.5f, c.toFloat("2.5"));
    EXPECT_DOUBLE_EQ(1e6, c.toDouble("1e+06"));
    EXPECT_DOUBLE_EQ(0.0, c.toDouble("x1"));
}

} // namespace
