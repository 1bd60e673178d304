/*
 * Checks the functions that cut a piece out of a text by the markers around it: between two, after
 * the last, or before the first. A missing marker gives empty text, the same result as a piece
 * that is really empty. Markers are matched by whole GBK characters, and the meaning of the final
 * flag differs between the functions.
 */
#include <gtest/gtest.h>

#include "tests/support/bytes_literal.h"
#include "text/gbk_literal.h"
#include "text/markers.h"
#include "text/text_ops.h"

namespace tessaly {
namespace {

using testing::RawText;

struct BetweenCase {
  const char* name;
  Text text;
  Text left;
  Text right;
  // A one-based position where the search begins; the rows use 0 for the beginning of the text.
  int start;
  // True demands an exact match; TextAfterLast and TextBefore take a flag with the opposite sense.
  bool caseSensitive;
  Text expected;
};

void PrintTo(const BetweenCase& row, std::ostream* out) { *out << row.name; }

class TextBetweenTest : public ::testing::TestWithParam<BetweenCase> {};

TEST_P(TextBetweenTest, CutsBetweenMarkers) {
  const BetweenCase& c = GetParam();
  EXPECT_EQ(TextBetween(c.text, c.left, c.right, c.start, c.caseSensitive), c.expected);
}

// The right marker is sought only in what follows the left one. In "]x[v" that rest is "v", so the
// earlier "]" does not count, and in "|a|b|" the rest "a|b|" ends the piece at its first "|".
INSTANTIATE_TEST_SUITE_P(
    Cases, TextBetweenTest,
    ::testing::Values(
        BetweenCase{"plain", "x<a>v</a>y", "<a>", "</a>", 0, false, "v"},
        BetweenCase{"missingLeft", "x v</a>", "<a>", "</a>", 0, false, ""},
        BetweenCase{"rightOnlyBeforeLeft", "]x[v", "[", "]", 0, false, ""},
        BetweenCase{"adjacentMarkers", "[]", "[", "]", 0, false, ""},
        BetweenCase{"firstRightAfterLeft", "[a]b]", "[", "]", 0, false, "a"},
        BetweenCase{"repeatedLeftTakesFirst", "[a[b]", "[", "]", 0, false, "a[b"},
        BetweenCase{"ignoresCaseByDefault", "<META>v<END>", "<meta>", "<end>", 0, false, "v"},
        BetweenCase{"caseSensitiveFlag", "<META>v<END>", "<meta>", "<end>", 0, true, ""},
        BetweenCase{"sameMarkerTwice", "|a|b|", "|", "|", 0, false, "a"},
        // Left marker at 3; in the rest "xy]" the right one at 3 too.
        BetweenCase{"startAppliesToBoth", "ab[xy]", "[", "]", 3, false, "xy"},
        BetweenCase{"startBeyondOnlyLeft", "[xy]", "[", "]", 2, false, ""},
        BetweenCase{"emptyText", "", "[", "]", 0, false, ""}),
    [](const auto& info) { return info.param.name; });

// The token is recognised both inside a longer marker, as in the left one here, and as a whole
// marker on its own.
TEST(TextBetween, QuoteTokenStandsForDoubleQuote) {
  const Text token = GbkLiteral("#引号");
  const Text left = ConcatText("value=", token);
  EXPECT_EQ(TextBetween("<input value=\"abc\">", left, token), "abc");
  // Real double quotes work as they are.
  EXPECT_EQ(TextBetween("<input value=\"abc\">", "value=\"", "\""), "abc");
}

TEST(TextBetween, NeverMatchesOnTrailByte) {
  // 0xB0 0x5B is one character; its trail byte looks like "[".
  EXPECT_EQ(TextBetween(RawText({0xB0, '[', 'a', '[', 'v', ']'}), "[", "]"), "v");
}

TEST(TextAfterLast, TakesWhatFollowsLastMarker) {
  EXPECT_EQ(TextAfterLast("http://h/file/1/file/2?x=1", "/file/"), "2?x=1");
  EXPECT_EQ(TextAfterLast("http://h/FILE/2", "/file/"), "");
  // Here true means that case is ignored, so "/file/" finds "/FILE/".
  EXPECT_EQ(TextAfterLast("http://h/FILE/2", "/file/", true), "2");
  EXPECT_EQ(TextAfterLast("http://h/file/", "/file/"), "");
  EXPECT_EQ(TextAfterLast("http://h/x", "/file/"), "");
}

TEST(TextBefore, TakesWhatPrecedesFirstMarker) {
  EXPECT_EQ(TextBefore("a=1; path=/", ";"), "a=1");
  EXPECT_EQ(TextBefore(";a=1", ";"), "");
  EXPECT_EQ(TextBefore("a=1", ";"), "");
  // The piece always begins at position 1, whatever the start.
  EXPECT_EQ(TextBefore("a;b;c", ";", 3), "a;b");
  EXPECT_EQ(TextBefore("a;b", ";", 0), "a");
  EXPECT_EQ(TextBefore("A;b", "a;", 1, false), "");
  // The leading "x" makes a match visible: in "A;b" a match at position 1 would give empty text,
  // just like no match.
  EXPECT_EQ(TextBefore("xA;b", "a;", 1, true), "x");
}

}  // namespace
}  // namespace tessaly
