#include "ui/window_icon.h"

#include <QImageReader>
#include <QPixmap>

namespace tessaly {

QIcon WindowIcon() {
  // Read by Qt's own PNG reader alone: left to detect the format, or even told
  // it, Qt loads every image-format plugin at start-up to ask each one first.
  QImageReader reader(QStringLiteral(":/tessaly/io.github.tessaly.Tessaly-64.png"), "png");
  reader.setAutoDetectImageFormat(false);
  return QIcon(QPixmap::fromImage(reader.read()));
}

}  // namespace tessaly
