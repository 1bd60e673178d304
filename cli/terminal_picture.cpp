#include "cli/terminal_picture.h"

#include <chafa.h>
#include <langinfo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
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

}  // namespace

TerminalPicture DrawPictureForTerminal(const Bytes& jpeg, int columns) {
  const std::optional<DecodedPicture> picture = DecodeJpegForDisplay(jpeg);
  if (!picture || picture->width <= 0 || picture->height <= 0) return {};
  const std::vector<std::uint8_t> rgb = AsRgb(*picture);

  ChafaPtr<gchar*> environment(g_get_environ());
  ChafaTermDb* database = chafa_term_db_get_default();  // owned by libchafa
  if (database == nullptr) return {};
  ChafaPtr<ChafaTermInfo> info(chafa_term_db_detect(database, environment.get()));
  if (!info) return {};
  ChafaPtr<ChafaCanvasConfig> config(chafa_canvas_config_new());
  if (!config) return {};

  TerminalPicture result;
  result.kind = KindFor(info.get());
  const int width = std::clamp(columns, 8, 80);
  const int height = std::max(1, (width * picture->height) / (picture->width * kCellAspect));
  chafa_canvas_config_set_geometry(config.get(), width, height);
  chafa_canvas_config_set_pixel_mode(config.get(), PixelModeFor(result.kind));
  chafa_canvas_config_set_canvas_mode(config.get(), CanvasModeFor(info.get()));
  ChafaPtr<ChafaSymbolMap> symbols(chafa_symbol_map_new());
  if (!symbols) return {};
  chafa_symbol_map_add_by_tags(symbols.get(),
                               LocaleIsUtf8() ? CHAFA_SYMBOL_TAG_BLOCK : CHAFA_SYMBOL_TAG_ASCII);
  chafa_canvas_config_set_symbol_map(config.get(), symbols.get());

  ChafaPtr<ChafaCanvas> canvas(chafa_canvas_new(config.get()));
  if (!canvas) return {};
  chafa_canvas_draw_all_pixels(canvas.get(), CHAFA_PIXEL_RGB8, rgb.data(), picture->width,
                               picture->height, picture->width * 3);
  ChafaPtr<GString> printed(chafa_canvas_print(canvas.get(), info.get()));
  if (!printed) return {};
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
