#pragma once
// The base style with the frames of edit boxes and group boxes drawn once per
// look and size and then copied: the style's antialiased outlines and its
// group-box picture (loaded afresh for each frame) cost about a tenth of a
// millisecond per box, and the window redraws them for every box it fills or
// clears, while a step waits for the window's thread. Everything else, and
// any painter a copy would not match pixel for pixel, goes to the base style.

#include <QProxyStyle>

namespace tessaly {

class CachedFramesStyle : public QProxyStyle {
 public:
  // Over a fresh instance of the application's style.
  CachedFramesStyle();

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

}  // namespace tessaly
