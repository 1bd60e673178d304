#pragma once
// The downloads window: one row per file handed to aria2 (name, size, a
// progress bar, speed, state), refreshed about once a second in one RPC call
// for all rows, with pause, resume and remove, and one line that says when
// aria2 cannot be reached or refuses. Every RPC call runs off the window's
// thread; its answer comes back to the window's thread, or nowhere when the
// window is gone.

#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "handoff/aria2_client.h"

namespace tessaly {

class DownloadsWindow : public QWidget {
  Q_OBJECT

 public:
  explicit DownloadsWindow(Aria2Endpoint endpoint);

  // Adds a row for the record and hands it to aria2.
  void Send(const HandoffRecord& record);
  // Shows the window, or raises it when it is shown already.
  void ShowOrRaise();

  // For tests: the rows' texts and the status line as shown.
  int RowCount() const;
  QString CellText(int row, int column) const;
  int Progress(int row) const;
  QString StatusLine() const;

  enum Column { kName, kSize, kProgress, kSpeed, kState };

 private:
  struct Row {
    std::string gid;  // empty until aria2 answered the hand-off
    bool failed = false;
    bool ended = false;  // complete, removed or failed in aria2: no longer asked
  };

  void Refresh();
  void ApplyStatuses(const Aria2Answer<std::vector<Aria2Status>>& answer);
  void ShowStatus(const Aria2Status& status, int row);
  // Runs the call for the selected rows off the window's thread, then refreshes.
  void ForSelected(Aria2Answer<std::string> (Aria2Client::*call)(const std::string&) const);
  // The status line: why aria2 gave no answer, in the window's words.
  void ShowError(const Aria2Reason& why);
  void ShowError(const QString& line);
  // Runs work on a thread of its own and its answer back here.
  void OffThread(const std::function<std::function<void()>()>& work);

  std::string rpcAddress_;  // as shown in the status line, without user info
  std::shared_ptr<const Aria2Client> client_;
  QTableWidget* table_;
  QLabel* status_;
  QTimer refresh_;
  std::vector<Row> rows_;
  bool refreshing_ = false;
};

}  // namespace tessaly
