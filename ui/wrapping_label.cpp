#include "ui/wrapping_label.h"

#include <QFontInfo>

namespace tessaly {
namespace {
constexpr int kSmallestPixelSize = 8;  // below this nothing can be read anyway
}

QTextOption WrappingOption(Qt::Alignment alignment) {
  QTextOption option(alignment);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  return option;
}

QFont FittingFont(QPainter& painter, QFont font, const QRectF& area, const QString& text,
                  const QTextOption& option) {
  for (int size = QFontInfo(font).pixelSize(); size > kSmallestPixelSize; --size) {
    font.setPixelSize(size);
    painter.setFont(font);
    if (painter.boundingRect(area, text, option).height() <= area.height()) break;
  }
  return font;
}

void WrappingLabel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);  // the frame alone
  QPainter painter(this);
  const QRectF area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  const QTextOption option = WrappingOption(alignment());
  const int dpi = painter.device()->logicalDpiY();
  if (fitting_.text != text() || fitting_.area != area || fitting_.from != font() ||
      fitting_.alignment != alignment() || fitting_.dpi != dpi) {
    fitting_ = {text(), area, font(), alignment(), dpi,
                FittingFont(painter, font(), area, text(), option)};
  }
  painter.setFont(fitting_.fitted);
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(area, text(), option);
}

}  // namespace tessaly
