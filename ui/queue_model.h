#pragma once
// The queue's rows for a table view: page address, the file's description,
// state (with the reason of a failure) and plain address. It only maps the
// walker's queue; changed rows are signalled by themselves, so a queue of
// thousands costs the view nothing but the rows it draws. A page goes through
// its states within milliseconds, each of which would repaint the table while
// the page's steps wait for the window: the changes of such a moment are
// signalled together, once, a moment later.

#include <QAbstractTableModel>
#include <QTimer>
#include <set>

#include "ui/queue_walker.h"

namespace tessaly {

class QueueModel : public QAbstractTableModel, public QueueListener {
  Q_OBJECT

 public:
  enum Column { kPage = 0, kDescription, kState, kPlain, kColumns };

  explicit QueueModel(const QueueWalker& walker, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void RowsAdded(std::size_t first, std::size_t last) override;
  void RowChanged(std::size_t row) override;
  void RowRemoved(std::size_t row) override;

  // The state as the window words it.
  static QString StateText(const QueueEntry& entry);

  // How long changed rows wait to be signalled together: far below what the
  // eye tells apart, above a page's steps on a near service.
  static constexpr int kChangesGatheredMs = 30;

  // Signals the changed rows now: before rows come or go, and for a view
  // that must show them at once.
  void SignalChanges();

 private:
  const QueueWalker& walker_;
  // Rows the view knows of: between a change in the queue and its signal the
  // two may differ for a moment.
  int rows_ = 0;
  std::set<int> changed_;
  QTimer gathering_;
};

}  // namespace tessaly
