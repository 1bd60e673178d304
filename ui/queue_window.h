#pragma once
// The queue window, "队列 - Tessaly": one row per queued address, with skip,
// retry the failed, remove, copy every plain address (also Ctrl+Shift+C), save
// an aria2 input file, and whether each file goes to aria2 as it resolves.

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "handoff/aria2_input_file.h"
#include "ui/queue_model.h"
#include "ui/queue_walker.h"
#include "web/thread.h"

class QCheckBox;
class QTableView;

namespace tessaly {

class QueueWindow : public QWidget {
  Q_OBJECT

 public:
  explicit QueueWindow(QueueWalker& walker);
  ~QueueWindow() override;

  QueueModel& Model() { return *model_; }
  QTableView& Table() { return *table_; }
  QCheckBox& SendAsResolvedBox() { return *sendBox_; }

  void ShowOrRaise();
  // The plain addresses of the resolved rows on the clipboard, one per line.
  void CopyPlainAddresses();
  // Writes the resolved files as an aria2 input file. Each file's redirects
  // are followed first, off this thread, as for sending it to aria2; `done`
  // comes on the window's thread once the file is written or not (never
  // while this runs, and not at all once this window is gone).
  void SaveInputFile(const std::string& path, std::function<void(const Aria2InputSave&)> done);

 private:
  // The selected rows, highest first, so removing one leaves the others' rows.
  std::vector<std::size_t> SelectedRows() const;
  void AskWhereToSave();

  QueueWalker& walker_;
  QueueModel* model_;
  QTableView* table_;
  QCheckBox* sendBox_;
  // Saves under way; stopped when the window goes.
  std::vector<ThreadHandle> saving_;
};

// Puts the queue's plain addresses on the clipboard.
void CopyQueuePlainAddresses(const QueueWalker& walker);

}  // namespace tessaly
