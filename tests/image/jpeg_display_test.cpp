#include <gtest/gtest.h>

#include <random>

#include "image/jpeg_display.h"
#include "tests/image/image_fixtures.h"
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

}  // namespace
}  // namespace tessaly
