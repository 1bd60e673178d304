#pragma once
// The information label: plain text that wraps anywhere, not only between
// words, so that a long address (one word to Qt) is shown whole; when the
// text needs more lines than fit, it is drawn smaller until it fits. The
// label's text, and what a screen reader hears, is the caption unchanged.

#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QTextOption>

namespace tessaly {

// How the label lays its text out: between words where it can, anywhere
// within a word longer than a line, in its alignment.
QTextOption WrappingOption(Qt::Alignment alignment);
// The font the text is drawn in on `painter`: the label's `font`, made
// smaller where the wrapped text would be taller than `area`.
QFont FittingFont(QPainter& painter, QFont font, const QRectF& area, const QString& text,
                  const QTextOption& option);

class WrappingLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The font fitted last, and what it was fitted for: the label is redrawn
  // far more often than its text or size changes, and each fitting lays the
  // text out once per size tried.
  struct Fitting {
    QString text;
    QRectF area;
    QFont from;
    Qt::Alignment alignment;
    int dpi = 0;
    QFont fitted;
  };
  Fitting fitting_;
};

}  // namespace tessaly
