#include "cli/terminal_picture.h"

#include <chafa.h>
#include <langinfo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "image/jpeg_display.h"

namespace tessaly::cli {
namespace {

struct ChafaDeleter {
  void operator()(ChafaTermInfo* p) const { chafa_term_info_unref(p); }
  void operator()(ChafaCanvasConfig* p) const { chafa_canvas_config_unref(p); }
  void operator()(ChafaCanvas* p) const { chafa_canvas_unref(p); }
  void operator()(ChafaSymbolMap* p) const { chafa_symbol_map_unref(p); }
  void operator()(GString* p) const { g_string_free(p, TRUE); }
  void operator()(gchar** p) const { g_strfreev(p); }
};
template <typename T>
using ChafaPtr = std::unique_ptr<T, ChafaDeleter>;

// Terminal cells are about twice as high as wide.
constexpr int kCellAspect = 2;
// A captcha is a small picture; one of a strange shape is still drawn, but
// never larger than this many cells (a screen of text) ...
constexpr int kMaxColumns = 80;
constexpr int kMaxRows = 30;
// ... from at most this many pixels a side, and what it takes to draw is
// never written when it is larger than this.
constexpr int kMaxPixelSide = 512;
constexpr std::size_t kMaxOutputBytes = 1 << 20;
constexpr const char* kResetColours = "\033[0m";

PictureKind KindFor(const ChafaTermInfo* info) {
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
    return PictureKind::kitty;
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE)) return PictureKind::iterm;
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) return PictureKind::sixels;
  return PictureKind::symbols;
}

ChafaPixelMode PixelModeFor(PictureKind kind) {
  switch (kind) {
    case PictureKind::kitty:
      return CHAFA_PIXEL_MODE_KITTY;
    case PictureKind::iterm:
      return CHAFA_PIXEL_MODE_ITERM2;
    case PictureKind::sixels:
      return CHAFA_PIXEL_MODE_SIXELS;
    case PictureKind::symbols:
      break;
  }
  return CHAFA_PIXEL_MODE_SYMBOLS;
}

ChafaCanvasMode CanvasModeFor(const ChafaTermInfo* info) {
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT))
    return CHAFA_CANVAS_MODE_TRUECOLOR;
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256))
    return CHAFA_CANVAS_MODE_INDEXED_256;
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_16))
    return CHAFA_CANVAS_MODE_INDEXED_16;
  return CHAFA_CANVAS_MODE_FGBG;
}

// libchafa takes a terminal it does not know ("xterm", "rxvt", "dumb") for
// one of 256 colours. Only what the terminal declares counts here: a TERM of
// 256 colours or direct colour, or COLORTERM, which terminals of 24-bit
// colour set.
bool DeclaresManyColours(gchar** environment) {
  const gchar* colourTerm = g_environ_getenv(environment, "COLORTERM");
  if (colourTerm != nullptr &&
      (std::strcmp(colourTerm, "truecolor") == 0 || std::strcmp(colourTerm, "24bit") == 0))
    return true;
  const gchar* term = g_environ_getenv(environment, "TERM");
  if (term == nullptr) return false;
  const std::string_view name(term);
  return name.find("256col") != std::string_view::npos ||
         name.find("direct") != std::string_view::npos;
}

// Symbols beyond ASCII only where the terminal's locale can show them.
bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

std::vector<std::uint8_t> AsRgb(const DecodedPicture& picture) {
  if (picture.channels == 3) return picture.pixels;
  std::vector<std::uint8_t> rgb;
  rgb.reserve(picture.pixels.size() * 3);
  for (std::uint8_t grey : picture.pixels) rgb.insert(rgb.end(), {grey, grey, grey});
  return rgb;
}

// The picture scaled down, keeping its shape, to at most kMaxPixelSide a side;
// each pixel is the mean of those it stands for.
DecodedPicture Bounded(DecodedPicture picture) {
  const int side = std::max(picture.width, picture.height);
  if (side <= kMaxPixelSide) return picture;
  const auto scaled = [side](int length) {
    return std::max(1, static_cast<int>(std::int64_t{length} * kMaxPixelSide / side));
  };
  DecodedPicture small;
  small.width = scaled(picture.width);
  small.height = scaled(picture.height);
  small.channels = picture.channels;
  small.pixels.resize(static_cast<std::size_t>(small.width) * small.height * small.channels);
  const auto from = [](int at, int length, int smallLength) {
    return static_cast<int>(std::int64_t{at} * length / smallLength);
  };
  for (int y = 0; y < small.height; ++y) {
    const int top = from(y, picture.height, small.height);
    const int bottom = std::max(top + 1, from(y + 1, picture.height, small.height));
    for (int x = 0; x < small.width; ++x) {
      const int left = from(x, picture.width, small.width);
      const int right = std::max(left + 1, from(x + 1, picture.width, small.width));
      for (int c = 0; c < picture.channels; ++c) {
        std::uint64_t sum = 0;
        for (int sy = top; sy < bottom; ++sy)
          for (int sx = left; sx < right; ++sx)
            sum +=
                picture
                    .pixels[(static_cast<std::size_t>(sy) * picture.width + sx) * picture.channels +
                            c];
        small.pixels[(static_cast<std::size_t>(y) * small.width + x) * small.channels + c] =
            static_cast<std::uint8_t>(sum / (static_cast<std::uint64_t>(bottom - top) *
                                             static_cast<std::uint64_t>(right - left)));
      }
    }
  }
  return small;
}

struct Cells {
  int columns;
  int rows;
};

// As wide as the terminal allows and high as the shape asks, unless that is
// more than kMaxRows: then that high and as wide as the shape asks.
Cells CanvasCells(int columns, int width, int height) {
  const int most = std::clamp(columns, 8, kMaxColumns);
  const std::int64_t rows = std::int64_t{most} * height / (std::int64_t{width} * kCellAspect);
  if (rows <= kMaxRows) return {most, std::max<int>(1, static_cast<int>(rows))};
  const std::int64_t narrow = std::int64_t{kMaxRows} * kCellAspect * width / height;
  return {std::max<int>(1, static_cast<int>(narrow)), kMaxRows};
}

}  // namespace

TerminalPicture DrawPictureForTerminal(const Bytes& jpeg, int columns) {
  std::optional<DecodedPicture> decoded = DecodeJpegForDisplay(jpeg);
  if (!decoded || decoded->width <= 0 || decoded->height <= 0) return {};
  const DecodedPicture picture = Bounded(std::move(*decoded));
  decoded.reset();
  const std::vector<std::uint8_t> rgb = AsRgb(picture);

  // A captcha is a few hundred cells: drawing it on the calling thread costs
  // nothing, and keeps libchafa from handing memory between glib's pool
  // threads behind every batch job's back. Set once: the setting is global.
  [[maybe_unused]] static const bool oneThread = (chafa_set_n_threads(1), true);
  ChafaPtr<gchar*> environment(g_get_environ());
  ChafaTermDb* database = chafa_term_db_get_default();  // owned by libchafa
  if (database == nullptr) return {};
  ChafaPtr<ChafaTermInfo> info(chafa_term_db_detect(database, environment.get()));
  if (!info) return {};
  ChafaPtr<ChafaCanvasConfig> config(chafa_canvas_config_new());
  if (!config) return {};

  TerminalPicture result;
  result.kind = KindFor(info.get());
  const Cells cells = CanvasCells(columns, picture.width, picture.height);
  chafa_canvas_config_set_geometry(config.get(), cells.columns, cells.rows);
  chafa_canvas_config_set_pixel_mode(config.get(), PixelModeFor(result.kind));
  const ChafaCanvasMode canvasMode = CanvasModeFor(info.get());
  chafa_canvas_config_set_canvas_mode(config.get(), canvasMode);
  result.fewColours = result.kind == PictureKind::symbols &&
                      ((canvasMode != CHAFA_CANVAS_MODE_TRUECOLOR &&
                        canvasMode != CHAFA_CANVAS_MODE_INDEXED_256) ||
                       !DeclaresManyColours(environment.get()));
  ChafaPtr<ChafaSymbolMap> symbols(chafa_symbol_map_new());
  if (!symbols) return {};
  chafa_symbol_map_add_by_tags(symbols.get(),
                               LocaleIsUtf8() ? CHAFA_SYMBOL_TAG_BLOCK : CHAFA_SYMBOL_TAG_ASCII);
  chafa_canvas_config_set_symbol_map(config.get(), symbols.get());

  ChafaPtr<ChafaCanvas> canvas(chafa_canvas_new(config.get()));
  if (!canvas) return {};
  chafa_canvas_draw_all_pixels(canvas.get(), CHAFA_PIXEL_RGB8, rgb.data(), picture.width,
                               picture.height, picture.width * 3);
  ChafaPtr<GString> printed(chafa_canvas_print(canvas.get(), info.get()));
  if (!printed || printed->len > kMaxOutputBytes) return {};
  result.output.assign(printed->str, printed->len);
  result.output += kResetColours;
  result.output += '\n';
  return result;
}

const char* PictureKindName(PictureKind kind) {
  switch (kind) {
    case PictureKind::sixels:
      return "sixels";
    case PictureKind::kitty:
      return "kitty";
    case PictureKind::iterm:
      return "iterm";
    case PictureKind::symbols:
      break;
  }
  return "symbols";
}

}  // namespace tessaly::cli
