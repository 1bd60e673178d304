#pragma once
// Draws a table cell's percentage as a progress bar: one painter for every
// row, where a bar widget per row would cost a widget each.

#include <QStyledItemDelegate>

namespace tessaly {

class ProgressBarDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

}  // namespace tessaly
