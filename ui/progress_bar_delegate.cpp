/*
 * Paints a cell in two passes with one style: the ordinary item without its text, then a progress
 * bar on top, inset by 2 pixels.
 */
#include "ui/progress_bar_delegate.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOptionProgressBar>

namespace tessaly {

void ProgressBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  QStyleOptionViewItem cell = option;
  initStyleOption(&cell, index);
  cell.text.clear();  // the bar says it
  const QWidget* widget = option.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

  QStyleOptionProgressBar bar;
  bar.rect = option.rect.adjusted(2, 2, -2, -2);
  bar.palette = option.palette;
  bar.fontMetrics = option.fontMetrics;
  bar.direction = option.direction;
  // Of the cell's state only the enabled flag is kept; selection is left to the item pass.
  bar.state = (option.state & QStyle::State_Enabled) | QStyle::State_Horizontal;
  bar.minimum = 0;
  bar.maximum = 100;
  // Keeps the value within the bar's range: 130 draws as 100%, and data that isn't a number as 0%.
  bar.progress = qBound(0, index.data().toInt(), 100);
  bar.text = QString::number(bar.progress) + QLatin1Char('%');
  bar.textVisible = true;
  bar.textAlignment = Qt::AlignCenter;
  style->drawControl(QStyle::CE_ProgressBar, &bar, painter, widget);
}

}  // namespace tessaly
