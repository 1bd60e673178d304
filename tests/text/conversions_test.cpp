/*
 * Checks conversions between Text, Bytes, numbers and character codes, along with the integer
 * arithmetic helpers. Expected text is written as raw GBK bytes where it goes beyond ASCII. Number
 * parsing is driven by a table of rows, the rest by direct comparisons.
 */
#include <gtest/gtest.h>

#include "tests/support/bytes_literal.h"
#include "text/bytes_ops.h"
#include "text/text_ops.h"

namespace tessaly {
namespace {

using testing::RawText;

TEST(Conversions, ToTextForms) {
  EXPECT_EQ(ToText(true), RawText({0xD5, 0xE6}));   // 真
  EXPECT_EQ(ToText(false), RawText({0xBC, 0xD9}));  // 假
  EXPECT_EQ(ToText(-12), "-12");
  EXPECT_EQ(ToText(0), "0");
  EXPECT_EQ(ToText(2147483647), "2147483647");
  EXPECT_EQ(ToText(Bytes({'a', 'b', 0, 'c'})), "ab");
  EXPECT_EQ(ToText(Bytes()), "");
}

TEST(Conversions, TextNeverHoldsZeroByte) {
  // The length 5 carries the zero byte into the string; Text then keeps only the two bytes before
  // it.
  EXPECT_EQ(Text(std::string("ab\0cd", 5)).length(), 2);
  EXPECT_EQ(Text(std::string_view("ab\0cd", 5)), "ab");
}

TEST(Conversions, ToBytes) {
  EXPECT_TRUE(ToBytes(Text()).empty());
  EXPECT_EQ(ToBytes(Text("ab")), Bytes({'a', 'b'}));
  EXPECT_EQ(ToBytes({0, 255}).length(), 2);
}

struct NumberCase {
  const char* name;
  Text text;
  double expected;
};

void PrintTo(const NumberCase& row, std::ostream* out) { *out << row.name; }

class ToNumberTest : public ::testing::TestWithParam<NumberCase> {};

// Parsing takes the longest leading number and ignores the rest, so "80/path" gives 80 and "2e"
// gives 2, as an exponent without digits is not used. Input with no digits gives 0, which cannot
// be told from a real zero.
TEST_P(ToNumberTest, ReadsLeadingNumber) {
  EXPECT_DOUBLE_EQ(ToNumber(GetParam().text), GetParam().expected);
}

// Full-width digits are 0xA3 0xB0 to 0xA3 0xB9.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToNumberTest,
    ::testing::Values(NumberCase{"port", "8080", 8080},
                      NumberCase{"fullWidthPort",
                                 RawText({0xA3, 0xB8, 0xA3, 0xB0, 0xA3, 0xB8, 0xA3, 0xB0}), 8080},
                      NumberCase{"fullWidthSignAndPoint",
                                 RawText({0xA3, 0xAD, '1', 0xA3, 0xAE, '5'}), -1.5},
                      NumberCase{"fullWidthBlankSkipped", RawText({0xA1, 0xA1, '7'}), 7},
                      NumberCase{"digitsThenOther", "80/path", 80},
                      NumberCase{"leadingWhiteSpace", " \t+42x", 42},
                      NumberCase{"exponent", "1.5e3", 1500},
                      NumberCase{"danglingExponent", "2e", 2}, NumberCase{"noDigits", "abc", 0},
                      NumberCase{"pointOnly", ".", 0}, NumberCase{"empty", "", 0}),
    [](const auto& info) { return info.param.name; });

// Positions start at 1, and any outside the text gives 0. Codes come back as signed bytes, so 0xB0
// is 176 - 256 = -80, yet CharFromCode accepts the unsigned 0xB0. Code 0 gives empty text because
// Text holds no zero byte.
TEST(Conversions, CharCodes) {
  EXPECT_EQ(CharCode("abc", 0), 0);
  EXPECT_EQ(CharCode("abc", -1), 0);
  EXPECT_EQ(CharCode("abc", 4), 0);
  EXPECT_EQ(CharCode("abc", 2), 'b');
  EXPECT_EQ(CharCode(RawText({0xB0}), 1), -80);
  EXPECT_EQ(CharFromCode(0), "");
  EXPECT_EQ(CharFromCode(65), "A");
  EXPECT_EQ(CharFromCode(0xB0), RawText({0xB0}));
}

// Rounding down would give -2 for -7 / 4; truncation gives -1 and leaves -3, since -1 * 4 - 3 =
// -7.
TEST(Numbers, TruncateTowardZero) {
  EXPECT_EQ(IntegerDivide(7, 4), 1);
  EXPECT_EQ(IntegerDivide(-7, 4), -1);
  EXPECT_EQ(Remainder(7, 4), 3);
  EXPECT_EQ(Remainder(-7, 4), -3);
  EXPECT_EQ(BitOr(0x80000000u, 0x10), static_cast<std::int32_t>(0x80000010u));
}

}  // namespace
}  // namespace tessaly
