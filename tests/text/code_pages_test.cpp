#include <gtest/gtest.h>
#include <unicode/normalizer2.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/support/bytes_literal.h"
#include "text/code_pages.h"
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
