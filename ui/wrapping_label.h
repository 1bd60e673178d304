#pragma once
// The information label: plain text that wraps anywhere, not only between
// words, so that a long address (one word to Qt) is shown whole; when the
// text needs more lines than fit, it is drawn smaller until it fits. The
// label's text, and what a screen reader hears, is the caption unchanged.

#include <QLabel>

namespace tessaly {

// How the label lays its text out: wrapped anywhere, in its alignment.
int WrappingFlags(Qt::Alignment alignment);
// `font`, made smaller where `text` wrapped in `area` would be taller than it.
QFont FittingFont(QFont font, const QRect& area, int flags, const QString& text);

class WrappingLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace tessaly
