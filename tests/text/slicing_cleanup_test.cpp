/*
 * Covers cutting, joining, comparing and cleaning up text. Cutting and replacing by position work
 * on plain bytes counted from 1, and out-of-range arguments give a defined result instead of an
 * error. Trimming, blank removal and lower-casing walk whole characters, so they leave a trail
 * byte alone even when it looks like a blank or a capital.
 */
#include <gtest/gtest.h>

#include "tests/support/bytes_literal.h"
#include "text/text_ops.h"

namespace tessaly {
namespace {

using testing::RawText;

TEST(Slicing, ClampsCountsAndPositions) {
  EXPECT_EQ(TextLeft("abc", 2), "ab");
  EXPECT_EQ(TextLeft("abc", 9), "abc");
  EXPECT_EQ(TextLeft("abc", 0), "");
  EXPECT_EQ(TextLeft("abc", -1), "");
  EXPECT_EQ(TextRight("abc", 2), "bc");
  EXPECT_EQ(TextRight("abc", 9), "abc");
  EXPECT_EQ(TextRight("abc", 0), "");
  EXPECT_EQ(TextRight("abc", -4), "");
  EXPECT_EQ(TextMid("abcde", 2, 3), "bcd");
  EXPECT_EQ(TextMid("abcde", 4, 99), "de");
  // A position of 0 is not raised to 1 here: the result is empty. ReplaceTextAt does treat 0 as 1.
  EXPECT_EQ(TextMid("abcde", 0, 2), "");
  EXPECT_EQ(TextMid("abcde", 6, 2), "");
  EXPECT_EQ(TextMid("abcde", 2, 0), "");
  EXPECT_EQ(BlankText(3), "   ");
  EXPECT_EQ(BlankText(0), "");
  EXPECT_EQ(BlankText(-2), "");
}

TEST(Slicing, CountsBytesNotCharacters) {
  // Only the scanning operations know double-byte characters; a cut may split one.
  EXPECT_EQ(TextLeft(RawText({0xD6, 0xD0, 0xCE, 0xC4}), 1), RawText({0xD6}));
  EXPECT_EQ(TextLength(RawText({0xD6, 0xD0, 0xCE, 0xC4})), 4);
}

TEST(Slicing, ConcatAndEquality) {
  EXPECT_EQ(ConcatText(Text("a"), Text(""), "bc", Text("d")), "abcd");
  EXPECT_TRUE(TextEquals("Ab", "Ab"));
  EXPECT_FALSE(TextEquals("Ab", "ab"));
  EXPECT_FALSE(TextEquals("http://x/", "http://x"));
}

// Only the sign of the result is checked, so callers should not rely on its size. The last
// argument set to true makes case matter, and a text that is a prefix of the other sorts first.
TEST(Slicing, CompareText) {
  EXPECT_EQ(CompareText("http://", "HTTP://", false), 0);
  EXPECT_NE(CompareText("http://", "HTTP://", true), 0);
  EXPECT_LT(CompareText("abc", "abd", true), 0);
  EXPECT_GT(CompareText("abd", "abc", true), 0);
  EXPECT_LT(CompareText("ab", "abc", true), 0);
  EXPECT_EQ(CompareText("", "", true), 0);
  // Bytes compare unsigned: a double-byte character sorts above ASCII.
  EXPECT_GT(CompareText(RawText({0xB0, 0xA1}), "z", true), 0);
}

// The arguments are position, number of bytes to drop and an optional text to put in their place.
// "Set-Cookie: " is 12 bytes, so dropping 12 from position 1 leaves the cookie itself. A count
// beyond the end drops what is there, a position beyond the end appends, and a count of 0 inserts
// before the position.
TEST(Slicing, ReplaceTextAtDropsLeadingBytes) {
  EXPECT_EQ(ReplaceTextAt("Set-Cookie: a=1; path=/", 1, 12), "a=1; path=/");
  EXPECT_EQ(ReplaceTextAt("Set-Cookie", 1, 12), "");
  EXPECT_EQ(ReplaceTextAt("abcdef", 3, 2, "XY"), "abXYef");
  EXPECT_EQ(ReplaceTextAt("abc", 9, 2, "X"), "abcX");
  EXPECT_EQ(ReplaceTextAt("abc", 0, 1), "bc");
  EXPECT_EQ(ReplaceTextAt("abc", 2, 0, "X"), "aXbc");
}

struct CleanupCase {
  const char* name;
  Text input;
  Text trimmed;
  Text spacesRemoved;
};

void PrintTo(const CleanupCase& row, std::ostream* out) { *out << row.name; }

class CleanupTest : public ::testing::TestWithParam<CleanupCase> {};

// Both operations run on the same input to show where they differ. In " a  \r\n" the line break
// shields the two blanks before it from trimming, but not from removal. A tab counts as a blank
// for neither.
TEST_P(CleanupTest, TrimsAndRemovesBothBlanks) {
  EXPECT_EQ(TrimBothEnds(GetParam().input), GetParam().trimmed);
  EXPECT_EQ(RemoveAllSpaces(GetParam().input), GetParam().spacesRemoved);
}

// 0xA1 0xA1 is the full-width blank.
INSTANTIATE_TEST_SUITE_P(
    Cases, CleanupTest,
    ::testing::Values(
        CleanupCase{"asciiBlanks", "  a b  ", "a b", "ab"},
        CleanupCase{"fullWidthMix",
                    RawText({0xA1, 0xA1, ' ', 'a', ' ', 0xA1, 0xA1, 'b', 0xA1, 0xA1}),
                    RawText({'a', ' ', 0xA1, 0xA1, 'b'}), "ab"},
        CleanupCase{"blanksOnly", RawText({' ', 0xA1, 0xA1, ' '}), "", ""},
        CleanupCase{"empty", "", "", ""}, CleanupCase{"stopsAtTab", "\t a \t", "\t a \t", "\ta\t"},
        CleanupCase{"crLfKeepsBlanksBeforeIt", " a  \r\n", "a  \r\n", "a\r\n"},
        // 0xB0 0xA1 is one character, so its trail byte and the next 0xA1 are no blank.
        CleanupCase{"noBlankAcrossCharacters", RawText({0xB0, 0xA1, 0xA1, 0x41}),
                    RawText({0xB0, 0xA1, 0xA1, 0x41}), RawText({0xB0, 0xA1, 0xA1, 0x41})},
        CleanupCase{"captchaWithInnerBlank", "  ab cd  ", "ab cd", "abcd"}),
    [](const auto& info) { return info.param.name; });

// The 'B' after the pair 0x81 0x41 must still become 'b': skipping a trail byte must not put the
// scan out of step.
TEST(Cleanup, ToLowerCaseTouchesSingleByteCapitalsOnly) {
  EXPECT_EQ(ToLowerCase("HTTP://Host:8080/A"), "http://host:8080/a");
  // Full-width capitals and a double-byte character whose trail byte is 'A' stay.
  EXPECT_EQ(ToLowerCase(RawText({0xA3, 0xC1, 0x81, 0x41, 'B'})),
            RawText({0xA3, 0xC1, 0x81, 0x41, 'b'}));
}

}  // namespace
}  // namespace tessaly
