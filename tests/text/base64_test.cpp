#include <gtest/gtest.h>

#include <atomic>

#include "text/base64.h"
#include "text/events.h"
#include "text/gbk_literal.h"
#include "text/text_ops.h"

namespace tessaly {
namespace {

struct Base64Case {
  const char* name;
  Text encoded;
  Bytes decoded;
};

void PrintTo(const Base64Case& row, std::ostream* out) { *out << row.name; }

class DecodeBase64Test : public ::testing::TestWithParam<Base64Case> {};

TEST_P(DecodeBase64Test, DecodesByGroups) {
  EXPECT_EQ(DecodeBase64(GetParam().encoded), GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeBase64Test,
    ::testing::Values(Base64Case{"complete", "QUJD", Bytes({'A', 'B', 'C'})},
                      Base64Case{"onePad", "QUI=", Bytes({'A', 'B'})},
                      Base64Case{"twoPads", "QQ==", Bytes({'A'})},
                      Base64Case{"twoGroups", "QUJDRA==", Bytes({'A', 'B', 'C', 'D'})},
                      Base64Case{"blankInside", "QU JD", Bytes({'A', 'B', 'C'})},
                      Base64Case{"crLfInside", "QUJD\r\nRA==", Bytes({'A', 'B', 'C', 'D'})},
                      Base64Case{"unpaddedSix", "QUJDRA", Bytes({'A', 'B', 'C', 'D', 0, 0})},
                      Base64Case{"unpaddedThree", "QUJ", Bytes({'A', 'B', 0x40})},
                      Base64Case{"empty", "", Bytes()}, Base64Case{"blanksOnly", "   ", Bytes()},
                      Base64Case{"endsAtFirstPosition", "QUJDQ===", Bytes({'A', 'B', 'C'})},
                      Base64Case{"lastGroupAllPad", "Q===", Bytes()},
                      Base64Case{"lowerCaseDiffers", "qujd", Bytes({0xAA, 0xE8, 0xDD})},
                      Base64Case{"earlyEndMidTextKeepsThreeBytes", "QQ==QUJD",
                                 Bytes({'A', 0, 0, 'A', 'B', 'C'})},
                      Base64Case{"loneCrStays", "QUJD\rRA==", Bytes({'A', 'B', 'C', 0, 0, 0})}),
    [](const auto& info) { return info.param.name; });

TEST(DecodeBase64, FullWidthBlanksAreRemoved) {
  const Text encoded = ConcatText(Text("QU"), GbkLiteral("　"), Text("JD"));
  EXPECT_EQ(DecodeBase64(encoded), Bytes({'A', 'B', 'C'}));
}

TEST(DecodeBase64, ProcessesEventsOncePerGroup) {
  static std::atomic<int> calls{0};
  calls = 0;
  SetEventProcessor([] { ++calls; });
  DecodeBase64("QUJDRA==QQ");
  SetEventProcessor(nullptr);
  EXPECT_EQ(calls.load(), 3);
}

}  // namespace
}  // namespace tessaly
