#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "image/captcha_image.h"
#include "tests/image/image_fixtures.h"
#include "tests/support/loopback_server.h"
#include "tests/support/time_scale.h"
#include "text/bytes_ops.h"
#include "text/text_ops.h"

namespace tessaly {
namespace {

using testing::DrawImage;
using testing::FixtureFormat;
using testing::PngClaiming;

bool HasSignature(const Bytes& bytes, std::string_view signature) {
  return bytes.view().substr(0, signature.size()) == signature;
}

struct FormatCase {
  const char* name;
  int format;
  std::string_view signature;
};

void PrintTo(const FormatCase& row, std::ostream* out) { *out << row.name; }

class ReencodeFormatTest : public ::testing::TestWithParam<FormatCase> {};

// Every input format libgd reads, to every numbered output format.
TEST_P(ReencodeFormatTest, WritesTheNumberedFormat) {
  for (FixtureFormat input : {FixtureFormat::Png, FixtureFormat::Gif, FixtureFormat::Jpeg,
                              FixtureFormat::Bmp, FixtureFormat::Tiff, FixtureFormat::Webp}) {
    Bytes encoded;
    ASSERT_TRUE(ReencodeImage(DrawImage(input), GetParam().format, {}, &encoded))
        << static_cast<int>(input);
    EXPECT_TRUE(HasSignature(encoded, GetParam().signature)) << static_cast<int>(input);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, ReencodeFormatTest,
                         ::testing::Values(FormatCase{"bmp", 1, "BM"},
                                           FormatCase{"jpeg", 2, "\xFF\xD8"},
                                           FormatCase{"gif", 3, "GIF8"},
                                           FormatCase{"tiff", 4, std::string_view("II*\0", 4)},
                                           FormatCase{"png", 5, "\x89PNG"}),
                         [](const auto& info) { return info.param.name; });

TEST(ReencodeImage, FailuresLeaveEncodedAsItWas) {
  const Bytes kept = ToBytes(Text("kept"));
  Bytes encoded = kept;
  EXPECT_FALSE(ReencodeImage(DrawImage(FixtureFormat::Png), 0, {}, &encoded));
  EXPECT_FALSE(ReencodeImage(DrawImage(FixtureFormat::Png), 6, {}, &encoded));
  EXPECT_FALSE(ReencodeImage(Bytes(), 2, {}, &encoded));
  EXPECT_FALSE(ReencodeImage(ToBytes(Text("<html><body>busy</body></html>")), 2, {}, &encoded));
  const Bytes png = DrawImage(FixtureFormat::Png);
  EXPECT_FALSE(ReencodeImage(BytesLeft(png, png.length() / 2), 2, {}, &encoded));
  EXPECT_EQ(encoded, kept);
  EXPECT_TRUE(ReencodeImage(png, 2));  // no `encoded` given
}

TEST(ReencodeImage, ProgressiveJpegWithManyScansStillDecodes) {
  // libjpeg's progressive script writes 10 scans; 60 is far more than any
  // encoder writes for a captcha, and still a picture.
  Bytes encoded;
  EXPECT_TRUE(ReencodeImage(testing::ProgressiveJpegRepeatingScan(160, 50), 5, {}, &encoded));
  EXPECT_TRUE(HasSignature(encoded, "\x89PNG"));
}

struct HostileCase {
  const char* name;
  Bytes image;
};

void PrintTo(const HostileCase& row, std::ostream* out) { *out << row.name; }

class HostileImageTest : public ::testing::TestWithParam<HostileCase> {};

// Each would cost the decoder far more than a captcha: gigabytes of picture,
// or seconds of decoding. Refused before the decoder starts.
TEST_P(HostileImageTest, IsRefusedAtOnce) {
  ASSERT_FALSE(GetParam().image.empty());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ReencodeImage(GetParam().image, 2));
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            testing::Scaled(std::chrono::milliseconds(500)));
}

Bytes Patched(Bytes image, std::size_t at, std::initializer_list<unsigned char> bytes) {
  std::string data(image.view());
  for (const unsigned char byte : bytes) data[at++] = static_cast<char>(byte);
  return Bytes(data);
}

// A lossless WebP whose header claims width x height.
Bytes WebpLossless(std::uint32_t width, std::uint32_t height) {
  const std::uint32_t bits = (width - 1) | (height - 1) << 14;
  std::string data("RIFF\x1A\0\0\0WEBPVP8L\x0D\0\0\0\x2F", 21);
  for (int k = 0; k < 4; ++k) data.push_back(static_cast<char>(bits >> (8 * k)));
  data.append(9, '\0');
  return Bytes(data);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileImageTest,
    ::testing::Values(
        // Found by fuzzing: a JPEG frame header (16 x 41736) behind bytes that
        // are no marker; libjpeg skips them, so the check must too.
        HostileCase{"jpeg_tall_behind_garbage", testing::Regression("jpeg-tall-behind-garbage")},
        // Width and length given twice, 30000 x 24000 first: libtiff keeps the first.
        HostileCase{"tiff_duplicate_size", testing::Regression("tiff-duplicate-size")},
        // Big-endian, both sides of type LONG8: 21000 x 21000.
        HostileCase{"tiff_long8_size", testing::Regression("tiff-long8-size")},
        // A progressive JPEG with its last scan repeated 300 times.
        HostileCase{"jpeg_repeated_scan", testing::Regression("jpeg-repeated-scan")},
        HostileCase{"jpeg_scan_repeated_10000_times",
                    testing::ProgressiveJpegRepeatingScan(1024, 10000)},
        HostileCase{"png_20000_square", PngClaiming(20000, 20000)},
        HostileCase{"png_4097_wide", PngClaiming(4097, 10)},
        HostileCase{"gif_screen_5000_wide",
                    Patched(DrawImage(FixtureFormat::Gif), 6, {0x88, 0x13})},
        HostileCase{"bmp_5000_wide",
                    Patched(DrawImage(FixtureFormat::Bmp), 18, {0x88, 0x13, 0, 0})},
        HostileCase{"bmp_5000_tall_top_down",
                    Patched(DrawImage(FixtureFormat::Bmp), 22, {0x78, 0xEC, 0xFF, 0xFF})},
        HostileCase{"webp_lossless_5000_wide", WebpLossless(5000, 10)},
        HostileCase{"webp_lossy_5000_wide",
                    Patched(DrawImage(FixtureFormat::Webp), 26, {0x88, 0x13})}),
    [](const auto& info) { return info.param.name; });

using testing::GreyTiff;
using testing::kTiffByte;
using testing::kTiffLong;
using testing::kTiffLong8;
using testing::kTiffRational;
using testing::kTiffShort;
using testing::kTiffSlong;
using testing::kTiffSshort;

struct TiffCase {
  const char* name;
  Bytes tiff;
  bool decodes;
};

void PrintTo(const TiffCase& row, std::ostream* out) { *out << row.name; }

class TiffSizeTest : public ::testing::TestWithParam<TiffCase> {};

// The size is read as libtiff reads it: what it would decode passes, what
// would claim more than a captcha, or what cannot be read for sure, does not.
TEST_P(TiffSizeTest, ReadAsTheDecoderReadsIt) {
  const auto start = std::chrono::steady_clock::now();
  Bytes encoded;
  EXPECT_EQ(ReencodeImage(GetParam().tiff, 5, {}, &encoded), GetParam().decodes);
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            testing::Scaled(std::chrono::milliseconds(500)));
  if (GetParam().decodes) {
    // The picture libtiff decoded is the 16 x 16 one: PNG keeps it in IHDR.
    ASSERT_GE(encoded.length(), 24);
    EXPECT_EQ(encoded.view().substr(16, 8), std::string_view("\0\0\0\x10\0\0\0\x10", 8));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, TiffSizeTest,
    ::testing::Values(
        TiffCase{"short", GreyTiff(false, {{256, kTiffShort, 16}, {257, kTiffShort, 16}}), true},
        TiffCase{"long_big_endian", GreyTiff(true, {{256, kTiffLong, 16}, {257, kTiffLong, 16}}),
                 true},
        TiffCase{"long8", GreyTiff(false, {{256, kTiffLong8, 16}, {257, kTiffLong8, 16}}), true},
        TiffCase{"long8_big_endian", GreyTiff(true, {{256, kTiffLong8, 16}, {257, kTiffLong8, 16}}),
                 true},
        TiffCase{"byte_and_sshort", GreyTiff(false, {{256, kTiffByte, 16}, {257, kTiffSshort, 16}}),
                 true},
        // The first of two equal tags is the one decoded.
        TiffCase{
            "duplicate_width_small_first",
            GreyTiff(false, {{256, kTiffLong, 16}, {256, kTiffLong, 30000}, {257, kTiffLong, 16}}),
            true},
        TiffCase{
            "duplicate_width_large_first",
            GreyTiff(false, {{256, kTiffLong, 30000}, {256, kTiffLong, 16}, {257, kTiffLong, 16}}),
            false},
        TiffCase{
            "duplicate_length_large_first_big_endian",
            GreyTiff(true, {{256, kTiffLong, 16}, {257, kTiffLong, 24000}, {257, kTiffShort, 16}}),
            false},
        TiffCase{"long8_large", GreyTiff(false, {{256, kTiffLong8, 21000}, {257, kTiffShort, 16}}),
                 false},
        TiffCase{"long8_large_big_endian",
                 GreyTiff(true, {{256, kTiffShort, 16}, {257, kTiffLong8, 21000}}), false},
        // Values no decoder would take for a size, or that cannot be read for sure.
        TiffCase{"negative_slong",
                 GreyTiff(false, {{256, kTiffSlong, 0xFFFFFFF0}, {257, kTiffShort, 16}}), false},
        TiffCase{"rational", GreyTiff(false, {{256, kTiffRational, 16}, {257, kTiffShort, 16}}),
                 false},
        TiffCase{"count_of_two", GreyTiff(false, {{256, kTiffShort, 16, 2}, {257, kTiffShort, 16}}),
                 false},
        TiffCase{"no_length", GreyTiff(false, {{256, kTiffShort, 16}}), false},
        TiffCase{"directory_cut_short",
                 BytesLeft(GreyTiff(false, {{256, kTiffShort, 16}, {257, kTiffShort, 16}}), 60),
                 false}),
    [](const auto& info) { return info.param.name; });

TEST(ReencodeImage, SavePathRules) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("tessaly-save-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path previous = fs::current_path();
  fs::current_path(dir);

  EXPECT_TRUE(ReencodeImage(DrawImage(FixtureFormat::Png), 2, "   "));
  EXPECT_TRUE(fs::is_empty(dir));

  Bytes encoded;
  EXPECT_TRUE(ReencodeImage(DrawImage(FixtureFormat::Png), 2, " captcha.jpg", &encoded));
  EXPECT_TRUE(fs::exists(dir / " captcha.jpg"));
  EXPECT_FALSE(fs::exists(dir / "captcha.jpg"));
  EXPECT_EQ(fs::file_size(dir / " captcha.jpg"), static_cast<std::uintmax_t>(encoded.length()));

  // A path that cannot be written does not change the answer.
  EXPECT_TRUE(ReencodeImage(DrawImage(FixtureFormat::Png), 2, "missing/dir/x.jpg"));
  fs::current_path(previous);
  fs::remove_all(dir);
}

TEST(ReencodeImage, OverlappingCallsOnThreadsBothSucceed) {
  const Bytes png = DrawImage(FixtureFormat::Png);
  const Bytes gif = DrawImage(FixtureFormat::Gif);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        Bytes out;
        if (!ReencodeImage(t % 2 == 0 ? png : gif, 2, {}, &out) || !HasSignature(out, "\xFF\xD8"))
          ++failures;
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

class FetchImageTest : public ::testing::Test {
 protected:
  // Declared before the server, so it outlives the server's last answer.
  Bytes png = DrawImage(FixtureFormat::Png);
  testing::LoopbackServer server{
      [this](const testing::RecordedRequest& request, testing::Connection& connection) {
        if (request.target == "/captcha.png") {
          connection.Respond(200, png.view(),
                             "Content-Type: text/html\r\n");  // the header is not believed
        } else if (request.target == "/silent") {
          connection.Stall(std::chrono::seconds(20));
        } else {
          connection.Respond(200, "<html>no image here</html>", "Content-Type: image/png\r\n");
        }
      }};
};

TEST_F(FetchImageTest, ImageBodyComesBackInTheAskedFormat) {
  Text address(server.Url("/captcha.png"));
  Text headers;
  EXPECT_TRUE(
      HasSignature(FetchImage(address, {.responseHeaders = &headers, .format = 2}), "\xFF\xD8"));
  EXPECT_EQ(TextLeft(headers, 12), "HTTP/1.1 200");
  // Left out, the format is GIF.
  EXPECT_TRUE(HasSignature(FetchImage(address), "GIF8"));
}

TEST_F(FetchImageTest, PageInsteadOfImageGivesNothing) {
  Text address(server.Url("/error-page"));
  EXPECT_TRUE(FetchImage(address, {.format = 2}).empty());
}

TEST_F(FetchImageTest, SilentServerPastTimeoutGivesNothing) {
  Text address(server.Url("/silent"));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(FetchImage(address, {.format = 2, .timeoutSeconds = 1}).empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(1000) + testing::Scaled(std::chrono::milliseconds(500)));
}

TEST_F(FetchImageTest, AddressReceivesScheme) {
  Text address("127.0.0.1:" + std::to_string(server.Port()) + "/captcha.png");
  EXPECT_FALSE(FetchImage(address, {.format = 5}).empty());
  EXPECT_EQ(TextLeft(address, 7), "http://");
}

// A body cut short inside its header, of any format, is read without reading
// past its end: refused, or (where the decoder is lenient, as with GIF)
// turned into a whole JPEG.
TEST(ReencodeImage, EveryShortPrefixIsReadSafely) {
  for (const testing::FixtureFormat format :
       {testing::FixtureFormat::Png, testing::FixtureFormat::Gif, testing::FixtureFormat::Jpeg,
        testing::FixtureFormat::Bmp, testing::FixtureFormat::Tiff, testing::FixtureFormat::Webp}) {
    const std::string image(testing::DrawImage(format).view());
    for (std::size_t length = 0; length < 64 && length < image.size(); ++length) {
      Bytes encoded;
      if (ReencodeImage(Bytes(std::string_view(image).substr(0, length)), 2, {}, &encoded)) {
        EXPECT_EQ(encoded.view().substr(0, 3), "\xFF\xD8\xFF")
            << static_cast<int>(format) << " cut at " << length;
      }
    }
  }
  for (const std::string_view riff : {"RIFF", "RIFF\x01", "RIFF\x01\x02\x03", "RIFFxxxxWEB"})
    EXPECT_FALSE(ReencodeImage(Bytes(riff), 2)) << riff;
}

}  // namespace
}  // namespace tessaly
