#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/utf8.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "tests/support/bytes_literal.h"
#include "text/code_pages.h"
#include "text/code_pages_detail.h"
#include "text/gbk_table.h"
#include "text/text_ops.h"

namespace {
// NFC lookup that fails on demand, as it does when ICU's data cannot be loaded.
// Defined here, it takes the place of ICU's own for the code under test.
std::atomic<bool> nfcMissing{false};
}  // namespace

const icu::Normalizer2* icu::Normalizer2::getNFCInstance(UErrorCode& errorCode) {
  if (nfcMissing) {
    errorCode = U_MISSING_RESOURCE_ERROR;
    return nullptr;
  }
  return icu::Normalizer2::getInstance(nullptr, "nfc", UNORM2_COMPOSE, errorCode);
}

namespace tessaly {
namespace {

using testing::RawText;

Bytes Utf8(const char* text) { return Bytes(std::string_view(text)); }

TEST(Utf8BytesToGbk, ConvertsAndComposes) {
  EXPECT_EQ(Utf8BytesToGbk(Bytes({0xE4, 0xB8, 0xAD, 0xE6, 0x96, 0x87})),
            RawText({0xD6, 0xD0, 0xCE, 0xC4}));
  EXPECT_EQ(Utf8BytesToGbk(Bytes()), "");
  // e + U+0301 becomes the one GBK character é.
  EXPECT_EQ(Utf8BytesToGbk(Utf8("e\xCC\x81")), RawText({0xA8, 0xA6}));
  // q + U+0301 has no precomposed form: the mark alone is outside GBK.
  EXPECT_EQ(Utf8BytesToGbk(Utf8("q\xCC\x81")), "q?");
  // Hangul U+D55C is not in GBK: one "?" and the text around it stays.
  EXPECT_EQ(Utf8BytesToGbk(Utf8("a\xED\x95\x9C"
                                "b")),
            "a?b");
}

TEST(Utf8BytesToGbk, WithoutNormalisationDataConvertsWithoutComposing) {
  nfcMissing = true;
  const Text uncomposed =
      Utf8BytesToGbk(Utf8("\xE4\xB8\xAD"
                          "e\xCC\x81"));
  nfcMissing = false;
  EXPECT_EQ(uncomposed, ConcatText(RawText({0xD6, 0xD0}), Text("e?")));
  EXPECT_EQ(Utf8BytesToGbk(Utf8("e\xCC\x81")), RawText({0xA8, 0xA6}));
}

TEST(Utf8BytesToGbk, EndsAtFirstZeroByte) {
  EXPECT_EQ(Utf8BytesToGbk(Bytes({'a', 'b', 0, 'c'})), "ab");
  EXPECT_EQ(Utf8BytesToGbk(Bytes({0, 'c'})), "");
}

TEST(Utf8BytesToGbk, InvalidBytesNeverStopTheRest) {
  const Text out = Utf8BytesToGbk(Bytes({'a', 0xFF, 0xC3, 'b', 0xE4, 0xB8, 'c', 0xE4, 0xB8, 0xAD}));
  // Each malformed piece becomes "?"; what follows is converted as usual.
  EXPECT_EQ(out, ConcatText(Text("a??b?c"), RawText({0xD6, 0xD0})));
}

TEST(Utf8BytesToGbk, LargePagesKeepPairsThatStraddleChunks) {
  // Large pages are converted piece by piece; a base character and its mark, or
  // the two halves of a surrogate pair, may fall into different pieces.
  for (std::size_t before : {16382u, 16383u, 16384u, 32767u}) {
    const std::string filler(before, 'a');
    EXPECT_EQ(Utf8BytesToGbk(Bytes(filler + "e\xCC\x81!")),
              ConcatText(Text(filler), RawText({0xA8, 0xA6, '!'})))
        << before;
    EXPECT_EQ(Utf8BytesToGbk(Bytes(filler + "\xF0\x9F\x98\x80!")), Text(filler + "?!")) << before;
    EXPECT_EQ(Utf8TextToGbk(Text(filler + "\xF0\x9F\x98\x80!")), Text(filler + "?!")) << before;
  }
}

std::string Utf8Of(UChar32 c) {
  char bytes[U8_MAX_LENGTH];
  int32_t length = 0;
  UBool error = false;
  U8_APPEND(bytes, length, U8_MAX_LENGTH, c, error);
  EXPECT_FALSE(error);
  return std::string(bytes, static_cast<std::size_t>(length));
}

TEST(Utf8BytesToGbk, SeesEveryCharacterThatHasACombiningClass) {
  // Text that skips the composer must hold none of them, in every plane.
  int marks = 0;
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    if (U_IS_SURROGATE(c) || u_getCombiningClass(c) == 0) continue;
    ++marks;
    EXPECT_TRUE(code_pages_detail::Utf8MayCompose(Utf8Of(c))) << std::hex << c;
    // Behind bytes that are no UTF-8 and after an ideograph's truncated lead.
    EXPECT_TRUE(code_pages_detail::Utf8MayCompose("\xFF\xE4" + Utf8Of(c) + "x")) << std::hex << c;
  }
  EXPECT_GT(marks, 800);
}

TEST(Utf8BytesToGbk, TextWithoutMarksSkipsTheComposer) {
  // Markup, ideographs, full-width and CJK punctuation, Hangul, emoji and
  // malformed bytes: nothing there has a combining class.
  EXPECT_FALSE(code_pages_detail::Utf8MayCompose(
      "<td class=\"name\">\xE6\x96\x87\xE4\xBB\xB6\xEF\xBC\x9A\xE3\x80\x82\xE2\x80\x94"
      "\xED\x95\x9C\xF0\x9F\x98\x80\xC3\xA9\x80\xFF</td>\r\n  padding past sixteen bytes"));
  EXPECT_TRUE(code_pages_detail::Utf8MayCompose(std::string(40, 'a') + "e\xCC\x81"));
}

// A piece of UTF-8 to place among other bytes, and what a failure calls it.
struct NamedPiece {
  const char* name;
  std::string piece;
};

// Pieces placed across the edges of the chunks a large page is cut into, with
// fillers of one-, three- and mixed-byte characters so that the edge falls
// inside sequences too.
TEST(Utf8BytesToGbk, FastChunksGiveWhatTheComposerGives) {
  const NamedPiece pieces[] = {
      {"base and mark", "e\xCC\x81"},
      {"two marks on one base", "u\xCC\x88\xCC\x81"},
      {"mark with no precomposed form", "q\xCC\x81"},
      {"mark first",
       "\xCC\x81"
       "e"},
      {"Cyrillic base and diaeresis", "\xD0\xB5\xCC\x88"},
      {"mark outside the basic plane", "e\xF0\x9D\x85\xA5"},
      {"four-byte character", "\xF0\x9F\x98\x80"},
      {"truncated ideograph", "\xE4\xB8"},
      {"truncated ideograph before a mark", "\xE4\xB8\xCC\x81"},
      {"stray continuation bytes", "\x80\x80\x80\x80\x80\x80"},
      {"lead bytes without continuation", "\xC3\xE4\xF0"},
      {"surrogate encoded in UTF-8", "\xED\xA0\x80"},
      {"zero byte between base and mark", std::string("e\0\xCC\x81", 4)},
      {"zero byte after base and mark", std::string("e\xCC\x81\0\xCC\x81", 6)},
      {"full-width punctuation", "\xEF\xBC\x9A\xE3\x80\x82"},
  };
  const std::string fillers[] = {"a", "\xE4\xB8\xAD", "a\xE4\xB8\xAD\xC3\xA9"};
  int compared = 0;
  for (const auto& [name, piece] : pieces)
    for (const std::string& unit : fillers)
      for (std::size_t edge : {std::size_t{16384}, std::size_t{32768}})
        for (std::size_t at = edge - 6; at <= edge + 2; ++at) {
          std::string page;
          while (page.size() < at) page += unit;
          page.resize(at);  // may cut the filler's last character: more malformed bytes
          page += piece + "\xE6\x96\x87 tail";
          const Bytes bytes(page);
          EXPECT_EQ(Utf8BytesToGbk(bytes),
                    code_pages_detail::Utf8BytesToGbkComposingEveryChunk(bytes.view()))
              << name << " at " << at << " after " << unit.size() << "-byte filler";
          ++compared;
        }
  EXPECT_EQ(compared, 15 * 3 * 2 * 9);
}

// Most characters are read off a table; the rest, and anything malformed, go
// through the converters. Together they must give what the converters alone
// give: for every character below U+10000, and for hostile pieces at every
// place within and around a sixteen-byte block of ASCII.
TEST(Utf8TextToGbk, TableGivesWhatTheConvertersGive) {
  std::string everyCharacter;
  for (UChar32 c = 1; c < 0x10000; ++c)
    if (!U_IS_SURROGATE(c)) everyCharacter += Utf8Of(c) + (c % 7 == 0 ? "a" : "");
  EXPECT_EQ(Utf8TextToGbk(Text(everyCharacter)),
            code_pages_detail::Utf8ToGbkThroughConverters(everyCharacter));

  const NamedPiece pieces[] = {
      {"ideograph", "\xE4\xB8\xAD"},
      {"two-byte letter", "\xC3\xA9"},
      {"euro sign, one byte in GBK", "\xE2\x82\xAC"},
      {"no-break space", "\xC2\xA0"},
      {"Hangul syllable GBK lacks", "\xED\x95\x9C"},
      {"noncharacter", "\xEF\xBF\xBE"},
      {"four-byte character", "\xF0\x9F\x98\x80"},
      {"overlong slash", "\xC0\xAF"},
      {"overlong three-byte", "\xE0\x80\xAF"},
      {"overlong middle dot, which GBK holds", "\xE0\x82\xB7"},
      {"surrogate encoded in UTF-8", "\xED\xA0\x80"},
      {"lead past U+10FFFF", "\xF5\x80\x80\x80"},
      {"stray continuation", "\x80\xBF"},
      {"truncated ideograph", "\xE4\xB8"},
      {"truncated two-byte", "\xC3"},
      {"ideograph lead before a two-byte letter", "\xE4\xC3\xA9"},
      // Read as if the next byte were a trail, these would be characters GBK holds.
      {"two-byte lead before a digit",
       "\xC2"
       "7"},
      {"ideograph cut before a hyphen", "\xE4\xB8-"},
  };
  for (const auto& [name, piece] : pieces)
    for (std::size_t before = 0; before <= 18; ++before)
      for (const char* after : {"", "b", "\xE4\xB8\xAD", "0123456789abcdefghij"}) {
        const std::string text = std::string(before, 'a') + piece + after;
        EXPECT_EQ(Utf8TextToGbk(Text(text)), code_pages_detail::Utf8ToGbkThroughConverters(text))
            << name << " after " << before << " bytes, then \"" << after << '"';
      }
}

// The table is really filled: without it every conversion would still be
// right, only slow, and nothing else would tell.
TEST(Utf8TextToGbk, TableSettlesAsciiAndTwoByteCharacters) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UConverter, decltype(&ucnv_close)> encoder(
      ucnv_open("windows-936", &status), ucnv_close);
  ASSERT_TRUE(U_SUCCESS(status));
  const Utf8ToGbkTable table(encoder.get());
  ASSERT_FALSE(table.empty());
  // "a中b" and then the euro sign, which GBK holds in one byte: the run stops there.
  const std::string_view text =
      "a\xE4\xB8\xAD"
      "b\xE2\x82\xAC"
      "c";
  std::string out(text.size(), '\0');
  std::size_t written = 0;
  EXPECT_EQ(table.EncodeLeadingRun(text, out.data(), written), 5u);
  out.resize(written);
  EXPECT_EQ(Text(out), ConcatText(Text("a"), RawText({0xD6, 0xD0}), Text("b")));
}

TEST(Utf8TextToGbk, DoesNotCompose) {
  EXPECT_EQ(Utf8TextToGbk(Text("\xE4\xB8\xAD")), RawText({0xD6, 0xD0}));
  EXPECT_EQ(Utf8TextToGbk(Text("e\xCC\x81")), "e?");
  EXPECT_EQ(Utf8TextToGbk(Text()), "");
}

TEST(Big5ToSimplifiedGbk, MapsTraditionalToSimplified) {
  EXPECT_EQ(Big5ToSimplifiedGbk(RawText({0xC5, 0xE9, 0xA8, 0x7C})),
            RawText({0xCC, 0xE5, 0xD3, 0xFD}));
  EXPECT_EQ(Big5ToSimplifiedGbk("abc"), "abc");
  EXPECT_EQ(Big5ToSimplifiedGbk(Text()), "");
  // An invalid lead byte at the end does not empty the rest.
  EXPECT_EQ(TextLeft(Big5ToSimplifiedGbk(RawText({'x', 0xC5, 0xE9, 0xFF})), 3),
            RawText({'x', 0xCC, 0xE5}));
}

TEST(GbkToUtf16, KeepsOrDropsTerminator) {
  EXPECT_EQ(GbkToUtf16("A"), Bytes({0x41, 0, 0, 0}));
  EXPECT_EQ(GbkToUtf16("A", true), Bytes({0x41, 0}));
  EXPECT_EQ(GbkToUtf16(Text()), Bytes());
  EXPECT_EQ(GbkToUtf16(Text(), true), Bytes());
  EXPECT_EQ(GbkToUtf16(RawText({0xD6, 0xD0}), true), Bytes({0x2D, 0x4E}));  // 中 U+4E2D
}

TEST(CodePages, UnicodeBoundaryRoundTrips) {
  const Text gbk = RawText({'a', 0xD6, 0xD0, 0xA1, 0xA1});
  EXPECT_EQ(GbkToUnicode(gbk), u"a中\u3000");
  EXPECT_EQ(UnicodeToGbk(GbkToUnicode(gbk)), gbk);
}

TEST(CodePages, ConcurrentCallersGetCorrectResults) {
  // The converters are pooled, not shared: each caller holds its own while it works.
  std::vector<std::thread> threads;
  std::vector<int> failures(8, 0);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 300; ++i) {
        if (Utf8BytesToGbk(Bytes({0xE4, 0xB8, 0xAD, 'x'})) != RawText({0xD6, 0xD0, 'x'}))
          ++failures[t];
        if (Big5ToSimplifiedGbk(RawText({0xC5, 0xE9})) != RawText({0xCC, 0xE5})) ++failures[t];
      }
    });
  for (auto& thread : threads) thread.join();
  for (int count : failures) EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace tessaly
