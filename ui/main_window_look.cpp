#include "ui/main_window_look.h"

#include <QFontDatabase>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>

namespace tessaly {
namespace {

// The CJK sans-serif families Debian ships, best first. One family for every
// glyph, Latin ones included, so that no desktop's Latin font changes how
// wide a caption is.
const char* const kCjkSans[] = {"Noto Sans CJK SC", "Source Han Sans SC", "WenQuanYi Micro Hei",
                                "WenQuanYi Zen Hei", "Droid Sans Fallback"};

double Linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour) {
  const QColor rgb = colour.toRgb();
  return 0.2126 * Linear(rgb.red()) + 0.7152 * Linear(rgb.green()) + 0.0722 * Linear(rgb.blue());
}

QColor Blend(const QColor& from, const QColor& to, double share) {
  const auto mix = [share](int a, int b) {
    return static_cast<int>(std::lround(a + (b - a) * share));
  };
  const QColor a = from.toRgb();
  const QColor b = to.toRgb();
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

// The least share of `towards` in the blend that reaches the ratio, or none.
std::optional<QColor> LeastBlend(const QColor& text, const QColor& towards,
                                 const QColor& background, double ratio) {
  if (ContrastRatio(towards, background) < ratio) return std::nullopt;
  double low = 0.0;
  double high = 1.0;
  for (int step = 0; step < 16; ++step) {
    const double middle = (low + high) / 2;
    (ContrastRatio(Blend(text, towards, middle), background) >= ratio ? high : low) = middle;
  }
  // Rounding to whole channel values may land just short: step on until it holds.
  QColor found = Blend(text, towards, high);
  for (double share = high; ContrastRatio(found, background) < ratio && share < 1.0;) {
    share = std::min(1.0, share + 1.0 / 255);
    found = Blend(text, towards, share);
  }
  return found;
}

}  // namespace

QFont DesignFont() {
  QFont font;
  QStringList families;
  for (const char* family : kCjkSans) families << QString::fromLatin1(family);
  families << QStringLiteral("sans-serif");
  font.setFamilies(families);
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(12);
  return font;
}

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& text, const QColor& background, double ratio) {
  if (ContrastRatio(text, background) >= ratio) return text;
  const std::optional<QColor> lighter = LeastBlend(text, Qt::white, background, ratio);
  const std::optional<QColor> darker = LeastBlend(text, Qt::black, background, ratio);
  if (lighter && darker) {
    // The shade nearer the colour asked for.
    const double toLighter = std::abs(Luminance(*lighter) - Luminance(text));
    const double toDarker = std::abs(Luminance(*darker) - Luminance(text));
    return toLighter <= toDarker ? *lighter : *darker;
  }
  if (lighter) return *lighter;
  if (darker) return *darker;
  return ContrastRatio(Qt::white, background) >= ContrastRatio(Qt::black, background)
             ? QColor(Qt::white)
             : QColor(Qt::black);
}

QPalette WindowPalette(const QPalette& desktop) {
  QPalette palette = desktop;
  const QColor face = desktop.color(QPalette::Active, QPalette::Button);
  palette.setColor(QPalette::Window, face);
  // Disabled texts are left as the desktop greys them: they are meant to recede.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    const auto keep = [&](QPalette::ColorRole text, const QColor& on) {
      palette.setColor(group, text, ReadableOn(desktop.color(group, text), on, kLeastContrast));
    };
    keep(QPalette::WindowText, face);
    keep(QPalette::Link, face);
    keep(QPalette::ButtonText, desktop.color(group, QPalette::Button));
    keep(QPalette::Text, desktop.color(group, QPalette::Base));
  }
  return palette;
}

}  // namespace tessaly
