// The UTF-8 toolkit: what ill-formed bytes become, how many columns a
// terminal gives text, where a cut to a number of columns falls, and the
// conversions from GBK and UTF-16.

#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "text/code_pages.h"

namespace tessaly {
namespace {

// U+FFFD in UTF-8, three bytes long. It is a std::string so that the rows below can join it with +
// to literals.
const std::string kFffd = "\xEF\xBF\xBD";

// A maximal part is the longest run of bytes that could still begin a valid character. E4 B8
// could, so it becomes one replacement. E0 allows only A0 to BF as its second byte, so in E0 80 AF
// each byte is a part of its own and three replacements result. F0 8F, ED A0 and F4 90 break up
// for the same reason.
TEST(Utf8Decoding, EachMaximalIllFormedPartIsOneReplacement) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string valid;
  };
  // Several rows end in z because a hex escape takes in every hex digit that follows; a letter
  // such as b would become part of the escape.
  const Case cases[] = {
      {"ASCII", "plain.txt", "plain.txt"},
      {"Chinese and emoji", "中文\xF0\x9F\x98\x80", "中文\xF0\x9F\x98\x80"},
      {"empty", "", ""},
      {"zero byte kept", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"0xFF and 0xFE", "a\xFF\xFEz", "a" + kFffd + kFffd + "z"},
      {"overlong slash", "\xC0\xAF", kFffd + kFffd},
      {"overlong three bytes", "\xE0\x80\xAF", kFffd + kFffd + kFffd},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", kFffd + kFffd + kFffd + kFffd},
      {"surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
      {"past U+10FFFF", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
      {"F5 lead", "\xF5\x80", kFffd + kFffd},
      {"stray continuation", "\x80z", kFffd + "z"},
      {"cut short at the end", "a\xE4\xB8", "a" + kFffd},
      {"cut short four bytes", "\xF0\x9F\x98z", kFffd + "z"},
      {"cut short before a lead", "\xE4\xB8\xE4\xB8\xAD", kFffd + "中"},
      {"largest", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ValidUtf8(c.bytes), c.valid);
    // Text is valid exactly when repairing it changes nothing, so both functions must agree on
    // each row.
    EXPECT_EQ(IsValidUtf8(c.bytes), c.bytes == c.valid);
    EXPECT_TRUE(IsValidUtf8(ValidUtf8(c.bytes)));
  }
}

// The second argument is a byte offset counted from 0, and length is how many bytes to step over.
// For E4 B8 followed by z it is 2, so a reader goes on at the z and does not lose it.
TEST(Utf8Decoding, ReadsOneCharacterAndHowLongItIs) {
  EXPECT_EQ(DecodeUtf8At("a中", 1).point, U'中');
  EXPECT_EQ(DecodeUtf8At("a中", 1).length, 3u);
  EXPECT_EQ(DecodeUtf8At("\xE4\xB8z", 0).point, kReplacementCharacter);
  EXPECT_EQ(DecodeUtf8At("\xE4\xB8z", 0).length, 2u);
  EXPECT_EQ(DecodeUtf8At("\xFF", 0).length, 1u);
}

TEST(Utf8Encoding, WhatNoUtf8CanHoldIsAReplacement) {
  std::string out;
  AppendUtf8(out, U'é');
  AppendUtf8(out, 0xD800);
  AppendUtf8(out, 0x110000);
  AppendUtf8(out, 0x10FFFF);
  EXPECT_EQ(out, "é" + kFffd + kFffd + "\xF4\x8F\xBF\xBF");
}

// U+1F600 is the pair D83D DE00. A high surrogate without its partner is replaced alone and the b
// after it is kept; the same two halves in the wrong order give two replacements.
TEST(Utf16ToUtf8, PairsJoinAndLoneSurrogatesAreReplaced) {
  EXPECT_EQ(Utf16ToUtf8(u"中\U0001F600"), "中\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', char16_t(0xD83D), u'b'}), "a" + kFffd + "b");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xDE00), char16_t(0xD83D)}), kFffd + kFffd);
  EXPECT_EQ(Utf16ToUtf8(u""), "");
}

TEST(GbkToUtf8, RoundTripsThroughUtf8TextToGbk) {
  const char* texts[] = {"年度报告.pdf", "全角ＡＢＣ１２３", "·—‘’“”…￥", "繁體字也在"};
  for (const char* utf8 : texts) {
    SCOPED_TRACE(utf8);
    const Text gbk = Utf8TextToGbk(Text(std::string_view(utf8)));
    // Without this check, two conversions that did nothing would pass the round trip.
    EXPECT_NE(gbk.view(), std::string_view(utf8));  // it really is another code page
    EXPECT_EQ(GbkToUtf8(gbk), utf8);
  }
  EXPECT_EQ(GbkToUtf8(Text()), "");
  // A lead byte with no trail, and a pair GBK does not define.
  const std::string broken = GbkToUtf8(Text(std::string_view("a\x81")));
  // How many replacements the broken bytes give is left open; only valid output, the kept "a" and
  // at least one replacement are required.
  EXPECT_TRUE(IsValidUtf8(broken));
  EXPECT_EQ(broken.substr(0, 1), "a");
  EXPECT_NE(broken.find(kFffd), std::string::npos);
}

// Widths are added up per code point, not per drawn picture: the joined family counts 2 + 0 + 2 =
// 4. A control character and an ill-formed part count 1 each.
TEST(DisplayWidth, FromEastAsianWidthWithMarksAndJoinersTakingNone) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t columns;
  };
  const Case cases[] = {
      {"ASCII", "file.bin", 8},
      {"CJK ideographs", "年度报告", 8},
      {"fullwidth forms", "ＡＢ１", 6},
      {"halfwidth katakana", "ｱｲ", 2},
      {"Hangul syllables", "한국", 4},
      {"Hangul jamo: leading wide, vowel and final none", "\u1100\u1161\u11A8", 2},
      {"combining acute", "cafe\u0301", 4},
      {"enclosing circle", "1\u20DD", 1},
      {"zero width joiner family", "\U0001F468\u200D\U0001F469", 4},
      {"zero width space", "a\u200Bb", 2},
      {"emoji", "\U0001F600", 2},
      {"ambiguous Greek is narrow", "αβ", 2},
      {"ill-formed byte as one replacement", "a\xFF", 2},
      {"control", "a\x01", 1},
      {"empty", "", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DisplayWidth(c.text), c.columns) << c.name;
}

// The columns used may be fewer than those allowed: "a中文" cut to 2 stops after the "a", as the
// next character would reach 3. Marks of no width still follow their letter when the columns are
// full. An ill-formed part counts one column and is copied as it stands, not replaced.
TEST(CutToColumns, NeverSplitsACharacterNorExceedsTheColumns) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t columns;
    std::string cut;
    std::size_t used;
  };
  const Case cases[] = {
      {"fits", "abc", 5, "abc", 3},
      {"ASCII cut", "abcdef", 4, "abcd", 4},
      {"wide character left out whole", "a中文", 2, "a", 1},
      {"wide characters", "中文字", 4, "中文", 4},
      {"mark stays with its letter", "e\u0301x", 1, "e\u0301", 1},
      {"joiner sequence kept while it fits", "\U0001F468\u200D\U0001F469", 4,
       "\U0001F468\u200D\U0001F469", 4},
      {"no columns", "abc", 0, "", 0},
      {"ill-formed part kept whole", "a\xE4\xB8z", 2, "a\xE4\xB8", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No row expects 99, so a call that failed to set the count would show, even where 0 is
    // expected.
    std::size_t used = 99;
    EXPECT_EQ(CutToColumns(c.text, c.columns, &used), c.cut);
    EXPECT_EQ(used, c.used);
  }
}

}  // namespace
}  // namespace tessaly
