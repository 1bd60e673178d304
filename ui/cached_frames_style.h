#pragma once
// The base style with the frames of edit boxes and group boxes drawn once per
// look and size and then copied: the style's antialiased outlines and its
// group-box picture (loaded afresh for each frame) cost about a tenth of a
// millisecond per box, and the window redraws them for every box it fills or
// clears, while a step waits for the window's thread. A group box's parts are
// kept the same way: their places are measured from the title's text. Every
// other element, and any painter a copy would not match pixel for pixel, goes
// to the base style.

#include <QPixmap>
#include <QProxyStyle>
#include <compare>
#include <map>
#include <tuple>

namespace tessaly {

class CachedFramesStyle : public QProxyStyle {
 public:
  // Over a fresh instance of the application's style.
  CachedFramesStyle();

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  // A group box's parts, which the base style measures from its title's
  // text each time the box is drawn.
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                       SubControl part, const QWidget* widget = nullptr) const override;

  // What a frame's pixels depend on.
  struct FrameLook {
    int element = 0, width = 0, height = 0, state = 0, direction = 0;
    qint64 palette = 0;
    int fontHeight = 0, ratio = 1, hints = 0;
    int lineWidth = 0, midLineWidth = 0, features = 0, shape = 0;
    bool checkable = false, titled = false;
    auto operator<=>(const FrameLook&) const = default;
  };

  // What a group box's parts depend on.
  struct PartsLook {
    int part = 0, x = 0, y = 0, width = 0, height = 0, state = 0, direction = 0;
    int subControls = 0, features = 0, alignment = 0, lineWidth = 0, midLineWidth = 0;
    QString title, font;
    auto Fields() const {
      return std::tie(part, x, y, width, height, state, direction, subControls, features,
                      alignment, lineWidth, midLineWidth, title, font);
    }
    bool operator<(const PartsLook& other) const { return Fields() < other.Fields(); }
  };

 private:
  static constexpr std::size_t kMostCopies = 64;
  mutable std::map<PartsLook, QRect> parts_;
  // Drawn on the window's thread only, as widgets are.
  mutable std::map<FrameLook, QPixmap> copies_;
};

}  // namespace tessaly
