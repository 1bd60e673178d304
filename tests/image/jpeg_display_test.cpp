#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "image/jpeg_display.h"
#include "tests/image/image_fixtures.h"
#include "tests/support/time_scale.h"
#include "text/bytes_ops.h"

namespace tessaly {
namespace {

using testing::DrawImage;
using testing::FixtureFormat;

TEST(DecodeJpegForDisplay, GivesSizeAndPixels) {
  const auto picture = DecodeJpegForDisplay(DrawImage(FixtureFormat::Jpeg, 32, 8));
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->width, 32);
  EXPECT_EQ(picture->height, 8);
  ASSERT_EQ(picture->channels, 3);
  ASSERT_EQ(picture->pixels.size(), 32u * 8u * 3u);
  // Left half red, right half blue, within JPEG's loss.
  const auto at = [&](int x, int y, int c) { return picture->pixels[(y * 32 + x) * 3 + c]; };
  EXPECT_GT(at(4, 4, 0), 200);
  EXPECT_LT(at(4, 4, 2), 60);
  EXPECT_LT(at(28, 4, 0), 60);
  EXPECT_GT(at(28, 4, 2), 200);
}

TEST(DecodeJpegForDisplay, BrokenDataGivesNoPicture) {
  const Bytes jpeg = DrawImage(FixtureFormat::Jpeg);
  EXPECT_FALSE(DecodeJpegForDisplay(Bytes()).has_value());
  EXPECT_FALSE(DecodeJpegForDisplay(BytesLeft(jpeg, jpeg.length() / 2)).has_value());
  EXPECT_FALSE(DecodeJpegForDisplay(BytesLeft(jpeg, 20)).has_value());
  EXPECT_FALSE(DecodeJpegForDisplay(DrawImage(FixtureFormat::Png)).has_value());
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    std::string noise(1 + random() % 4000, '\0');
    for (char& byte : noise) byte = static_cast<char>(random());
    if (round % 2 == 0) noise.replace(0, 3, "\xFF\xD8\xFF");  // looks like a JPEG at first
    EXPECT_FALSE(DecodeJpegForDisplay(Bytes(noise)).has_value());
  }
}

TEST(DecodeJpegForDisplay, EndlessScansAreCutShort) {
  // A scan repeated 10,000 times took ten seconds to decode; a real captcha has
  // a handful. Sixty is still a picture.
  EXPECT_TRUE(DecodeJpegForDisplay(testing::ProgressiveJpegRepeatingScan(160, 50)).has_value());
  const Bytes endless = testing::ProgressiveJpegRepeatingScan(1024, 10000);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(DecodeJpegForDisplay(endless).has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - start, testing::Scaled(std::chrono::seconds(1)));
}

TEST(DecodeJpegForDisplay, StopsWhenTheBudgetIsSpent) {
  // 2048 x 2048 in 60 scans: about a quarter of a second of work here.
  const Bytes slow = testing::ProgressiveJpegRepeatingScan(2048, 50);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(DecodeJpegForDisplay(slow, std::chrono::milliseconds(1)).has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            testing::Scaled(std::chrono::milliseconds(150)));
  EXPECT_TRUE(DecodeJpegForDisplay(slow).has_value());
}

}  // namespace
}  // namespace tessaly
