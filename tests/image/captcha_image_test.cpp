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

TEST(ReencodeImage, HugeDeclaredSizeIsRefusedAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ReencodeImage(PngClaiming(20000, 20000), 2));
  EXPECT_FALSE(ReencodeImage(PngClaiming(4097, 10), 2));
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            testing::Scaled(std::chrono::milliseconds(500)));
}

TEST(ReencodeImage, SizeHiddenBehindGarbageIsStillRefused) {
  // Found by fuzzing: a JPEG whose frame header, 16 x 41736, stands behind
  // bytes that are no marker. libjpeg skips them; the size check must too, so
  // the result always fits the picture box's decoder.
  std::ifstream in(
      std::string(TESSALY_TEST_DATA_DIR) + "/image/regressions/jpeg-tall-behind-garbage",
      std::ios::binary);
  ASSERT_TRUE(in.good());
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_FALSE(ReencodeImage(Bytes(bytes.str()), 2));
}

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

}  // namespace
}  // namespace tessaly
