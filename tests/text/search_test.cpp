/*
 * Pins down how text is searched and replaced when single-byte and double-byte characters are
 * mixed. Positions are byte positions counted from 1, and -1 means not found. A hit counts only
 * where a character begins, which the scan decides by walking from the start position, so equal
 * bytes across a character boundary are passed over. Tables of cases drive the forward search and
 * the replacement; the backward search and a large text have tests of their own.
 */
#include <gtest/gtest.h>

#include "tests/support/bytes_literal.h"
#include "text/gbk_literal.h"
#include "text/text_ops.h"

namespace tessaly {
namespace {

using testing::RawText;

struct FindCase {
  const char* name;
  Text text;
  Text sought;
  int start;
  bool ignoreCase;
  int expected;
};

// GoogleTest finds this overload by argument-dependent lookup and names the row in a failure;
// without it the struct would be printed as raw bytes.
void PrintTo(const FindCase& row, std::ostream* out) { *out << row.name; }

class FindTextTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindTextTest, AnswersFirstAlignedOccurrence) {
  const FindCase& c = GetParam();
  EXPECT_EQ(FindText(c.text, c.sought, c.start, c.ignoreCase), c.expected);
}

// An empty sought text answers 1 whatever the start, as with start 3 in "abc", but -1 once the
// start is past the end or the text is empty. In trailByteInAsciiRange the bytes 0x81 0x40 form
// one character, so the "@" (0x40) at position 2 is skipped and the one at 3 is found.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindTextTest,
    ::testing::Values(
        FindCase{"first", "abcabc", "bc", 1, false, 2},
        FindCase{"startInsideFirstFindsSecond", "abcabc", "abc", 2, false, 4},
        FindCase{"startBeyondLength", "abcabc", "abc", 7, false, -1},
        FindCase{"startZeroIsOne", "abcabc", "abc", 0, false, 1},
        FindCase{"startNegativeIsOne", "abcabc", "abc", -5, false, 1},
        FindCase{"missing", "abcabc", "x", 1, false, -1},
        FindCase{"longerThanText", "ab", "abc", 1, false, -1},
        FindCase{"emptySought", "abc", "", 1, false, 1},
        FindCase{"emptySoughtLaterStart", "abc", "", 3, false, 1},
        FindCase{"emptySoughtStartPastEnd", "abc", "", 4, false, -1},
        FindCase{"emptySoughtEmptyText", "", "", 1, false, -1},
        // 0xA1 0xB0 stands at position 2, but there it would begin on a trail byte.
        FindCase{"notOnTrailByte", RawText({0xB0, 0xA1, 0xB0, 0xA1}), RawText({0xA1, 0xB0}), 1,
                 false, -1},
        FindCase{"afterSingleByte", RawText({0x41, 0xA1, 0xB0}), RawText({0xA1, 0xB0}), 1, false,
                 2},
        // A start on a trail byte makes that byte the first character examined.
        FindCase{"startCountsAsCharacterStart", RawText({0xB0, 0xA1, 0xB0, 0xA1}),
                 RawText({0xA1, 0xB0}), 2, false, 2},
        FindCase{"trailByteInAsciiRange", RawText({0x81, 0x40, 0x40}), "@", 1, false, 3},
        FindCase{"ignoreCaseSmallFindsCapitals", "Set-Cookie: a", "set-cookie:", 1, true, 1},
        FindCase{"ignoreCaseCapitalsFindSmall", "set-cookie: a", "SET-COOKIE:", 1, true, 1},
        FindCase{"caseMattersByDefault", "Set-Cookie: a", "set-cookie:", 1, false, -1},
        FindCase{"ignoreCaseAllLetters", "xxACCEPT", "accept", 1, true, 3},
        // Full-width A (0xA3 0xC1) and a (0xA3 0xE1) are different characters.
        FindCase{"fullWidthHasNoCase", RawText({0xA3, 0xC1}), RawText({0xA3, 0xE1}), 1, true, -1},
        FindCase{"ignoreCaseNotOnTrailByte", RawText({0xB0, 0x41, 0x61}), "a", 1, true, 3}),
    [](const auto& info) { return info.param.name; });

// Unlike replacement, the backward search may answer a hit that overlaps an earlier one: "aa"
// stands in "aaa" at 1 and 2, and 2 is the answer. An empty sought text still gives 1, not the end
// of the text.
TEST(FindTextReverse, AnswersLastOccurrenceAllowingOverlap) {
  EXPECT_EQ(FindTextReverse("aaa", "aa"), 2);
  EXPECT_EQ(FindTextReverse("/file/1/file/2", "/file/"), 8);
  EXPECT_EQ(FindTextReverse("abc", "x"), -1);
  EXPECT_EQ(FindTextReverse("abc", ""), 1);
  EXPECT_EQ(FindTextReverse("", ""), -1);
  EXPECT_EQ(FindTextReverse("ABab", "AB", true), 3);
  EXPECT_EQ(FindTextReverse(RawText({0xB0, 0xA1, 0xB0, 0xA1}), RawText({0xA1, 0xB0})), -1);
}

// A count of -1 sets no limit, while 0 replaces nothing. The flag caseSensitive has the opposite
// sense to ignoreCase in FindCase, so the two must not be swapped when a row is copied.
struct ReplaceCase {
  const char* name;
  Text text;
  Text sought;
  Text replacement;
  int start;
  int count;
  bool caseSensitive;
  Text expected;
};

void PrintTo(const ReplaceCase& row, std::ostream* out) { *out << row.name; }

class ReplaceSubtextTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceSubtextTest, ReplacesWithoutOverlap) {
  const ReplaceCase& c = GetParam();
  EXPECT_EQ(ReplaceSubtext(c.text, c.sought, c.replacement, c.start, c.count, c.caseSensitive),
            c.expected);
}

// Each hit is consumed whole before the scan goes on: in "aaa" the first "aa" becomes "b" and the
// single "a" left over stays, giving "ba". Inserted text is not searched again, or replacing "a"
// by "aa" would never end. Bytes before the start are kept, so "abab" from 2 gives "abx".
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceSubtextTest,
    ::testing::Values(
        ReplaceCase{"joinsCrLfLines", "a\r\nb\rc\nd\r\n", "\r\n", "", 1, -1, true, "ab\rc\nd"},
        ReplaceCase{"countOne", "x-x-x", "x", "y", 1, 1, true, "y-x-x"},
        ReplaceCase{"countTwo", "x-x-x", "x", "y", 1, 2, true, "y-y-x"},
        ReplaceCase{"countZero", "x-x-x", "x", "y", 1, 0, true, "x-x-x"},
        ReplaceCase{"emptySought", "abc", "", "y", 1, -1, true, "abc"},
        ReplaceCase{"nonOverlapping", "aaa", "aa", "b", 1, -1, true, "ba"},
        ReplaceCase{"replacedPiecesNotRescanned", "aa", "a", "aa", 1, -1, true, "aaaa"},
        ReplaceCase{"fromStart", "abab", "ab", "x", 2, -1, true, "abx"},
        ReplaceCase{"startPastEnd", "abab", "ab", "x", 5, -1, true, "abab"},
        ReplaceCase{"startBelowOne", "abab", "ab", "x", -3, -1, true, "xx"},
        ReplaceCase{"removeMarkerOnce", "RefererNo RefererNo", "RefererNo", "", 1, 1, true,
                    " RefererNo"},
        ReplaceCase{"caseInsensitive", "aAa", "A", "b", 1, -1, false, "bbb"},
        ReplaceCase{"notOnTrailByte", RawText({0xB0, 0xA1, 0xA1, 0x41}), RawText({0xA1, 0xA1}), "",
                    1, -1, true, RawText({0xB0, 0xA1, 0xA1, 0x41})}),
    [](const auto& info) { return info.param.name; });

TEST(FindText, SearchesLargeChineseTextByCharacter) {
  // Many raw hits of the sought bytes stand across character boundaries; only
  // the aligned one at the end counts.
  const Text zhong = GbkLiteral("中");  // D6 D0
  std::string page;
  for (int i = 0; i < 10000; ++i) page += "\xD0\xD6";  // D0 D6 D0 D6 ...: D6 D0 never aligned
  // This single byte moves the aligned hit to an even position, where the 9999 false hits stand
  // too, so odd or even alone cannot tell them apart.
  page += "x";
  page += zhong.str();
  // 10000 pairs take 20000 bytes and the x is byte 20001, so the character begins at 20002.
  EXPECT_EQ(FindText(Text(page), zhong), 20002);
  EXPECT_EQ(FindTextReverse(Text(page), zhong), 20002);
}

}  // namespace
}  // namespace tessaly
