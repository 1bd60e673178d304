#include "ui/window_icon.h"

#include <QImage>
#include <QPixmap>

namespace tessaly {
namespace {
#include "ui/window_icon_pixels.inc"
}  // namespace

QIcon WindowIcon() {
  // The pixels Qt's PNG reader gave at build time (see icon_pixels.cpp).
  const QImage image(reinterpret_cast<const uchar*>(kIconPixels), kIconWidth, kIconHeight,
                     kIconWidth * 4, static_cast<QImage::Format>(kIconFormat));
  return QIcon(QPixmap::fromImage(image));
}

}  // namespace tessaly
