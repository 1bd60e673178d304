// A captcha drawn in the terminal: whatever its shape, what is written stays
// within the terminal's width and a few screens of text, and costs little.
#include "cli/terminal_picture.h"

#include <gd.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace tessaly::cli {
namespace {

// A JPEG of the size given, striped so that it is no flat colour.
Bytes StripedJpeg(int width, int height) {
  std::unique_ptr<gdImage, decltype(&gdImageDestroy)> image(gdImageCreateTrueColor(width, height),
                                                            &gdImageDestroy);
  if (!image) return {};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      gdImageSetPixel(image.get(), x, y, (x + y) % 8 < 4 ? 0x202020 : 0xE0E0E0);
  int size = 0;
  void* data = gdImageJpegPtr(image.get(), &size, 90);
  if (data == nullptr) return {};
  Bytes jpeg(std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)));
  gdFree(data);
  return jpeg;
}

struct Shape {
  const char* name;
  const char* term;  // what the terminal says it is
  int width;
  int height;
};

class TerminalPictureTest : public ::testing::TestWithParam<Shape> {
 protected:
  // The terminal is told from TERM; later tests get the one they had.
  void SetUp() override {
    if (const char* term = std::getenv("TERM")) savedTerm_ = term;
    if (const char* colours = std::getenv("COLORTERM")) savedColourTerm_ = colours;
    unsetenv("COLORTERM");  // it would raise any terminal to all colours
  }
  void TearDown() override {
    if (savedTerm_)
      setenv("TERM", savedTerm_->c_str(), 1);
    else
      unsetenv("TERM");
    if (savedColourTerm_) setenv("COLORTERM", savedColourTerm_->c_str(), 1);
  }

 private:
  std::optional<std::string> savedTerm_;
  std::optional<std::string> savedColourTerm_;
};

TEST_P(TerminalPictureTest, StaysWithinTheTerminal) {
  const Shape& shape = GetParam();
  const Bytes jpeg = StripedJpeg(shape.width, shape.height);
  ASSERT_FALSE(jpeg.empty());
  ASSERT_EQ(setenv("TERM", shape.term, 1), 0);
  const TerminalPicture picture = DrawPictureForTerminal(jpeg, 60);
  ASSERT_FALSE(picture.output.empty()) << "a picture of any shape is drawn";
  EXPECT_LE(std::count(picture.output.begin(), picture.output.end(), '\n'), 40);
  EXPECT_LE(picture.output.size(), 1u << 20);
  // Symbols: no row is wider than the columns given.
  if (picture.kind == PictureKind::symbols) {
    std::size_t start = 0;
    for (std::size_t end; (end = picture.output.find('\n', start)) != std::string::npos;
         start = end + 1) {
      std::string row = picture.output.substr(start, end - start);
      std::size_t cells = 0;
      for (std::size_t i = 0; i < row.size(); ++i) {
        if (row[i] == '\033') {  // a colour: up to its final letter
          while (i < row.size() && !(row[i] >= 'A' && row[i] <= 'z' && row[i] != '[')) ++i;
          continue;
        }
        if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) ++cells;
      }
      EXPECT_LE(cells, 60u) << shape.name;
    }
  }
}

// Below 256 colours the prompt suggests a picture of its own: the terminal's
// colours decide, as each terminal type declares them.
TEST_F(TerminalPictureTest, FewColoursAreNoted) {
  const Bytes jpeg = StripedJpeg(100, 40);
  ASSERT_FALSE(jpeg.empty());
  const struct {
    const char* term;
    const char* colourTerm;  // COLORTERM, or none
    bool fewColours;
  } rows[] = {{"xterm-256color", nullptr, false}, {"xterm-direct", nullptr, false},
              {"linux", nullptr, true},           {"dumb", nullptr, true},
              {"rxvt", nullptr, true},            {"xterm", nullptr, true},
              {"xterm", "truecolor", false},      {"xterm-kitty", nullptr, false}};
  for (const auto& row : rows) {
    ASSERT_EQ(setenv("TERM", row.term, 1), 0);
    if (row.colourTerm)
      ASSERT_EQ(setenv("COLORTERM", row.colourTerm, 1), 0);
    else
      unsetenv("COLORTERM");
    const TerminalPicture picture = DrawPictureForTerminal(jpeg, 60);
    ASSERT_FALSE(picture.output.empty()) << row.term;
    EXPECT_EQ(picture.fewColours, row.fewColours) << row.term;
  }
}

INSTANTIATE_TEST_SUITE_P(Cli, TerminalPictureTest,
                         ::testing::Values(Shape{"Captcha", "xterm-256color", 100, 40},
                                           Shape{"OnePixelWideAndTall", "xterm-256color", 1, 4096},
                                           Shape{"WideAndOnePixelHigh", "xterm-256color", 4096, 1},
                                           Shape{"LargeSquare", "xterm-256color", 4000, 4000},
                                           Shape{"TallInSixels", "mlterm", 1, 4096},
                                           Shape{"TallInKitty", "xterm-kitty", 1, 4096},
                                           Shape{"WideInSixels", "mlterm", 4096, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaly::cli
