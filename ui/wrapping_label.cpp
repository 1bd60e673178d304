#include "ui/wrapping_label.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

namespace tessaly {
namespace {
constexpr int kSmallestPixelSize = 8;  // below this nothing can be read anyway
}

int WrappingFlags(Qt::Alignment alignment) {
  return static_cast<int>(alignment) | Qt::TextWrapAnywhere;
}

QFont FittingFont(QFont font, const QRect& area, int flags, const QString& text) {
  for (int size = QFontInfo(font).pixelSize(); size > kSmallestPixelSize; --size) {
    font.setPixelSize(size);
    if (QFontMetrics(font).boundingRect(area, flags, text).height() <= area.height()) break;
  }
  return font;
}

void WrappingLabel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);  // the frame alone
  QPainter painter(this);
  const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  const int flags = WrappingFlags(alignment());
  painter.setFont(FittingFont(font(), area, flags, text()));
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(area, flags, text());
}

}  // namespace tessaly
