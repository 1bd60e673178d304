#pragma once
// The downloads window: one row per file handed to aria2 (name, size, a
// progress bar, speed, state), refreshed about once a second in one RPC call
// for all active rows while the window is shown, with pause, resume and
// remove for the selected rows and a clear for the rows that ended, each one
// RPC call however many rows it takes. Rows sort by any column and filter by
// name; a summary line counts them. Each row keeps its own error; one line
// says when aria2 cannot be reached or refuses. Every RPC call, and the
// reading of its answer into the rows' new values, runs on a worker thread
// the window keeps and stops when it closes or goes; the prepared values come
// back to the window's thread, or nowhere when the window is gone. A download
// it handed off that finishes or fails gets a desktop notification, hidden
// or closed as the window may be.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "handoff/aria2_follower.h"
#include "ui/download_actions.h"
#include "ui/download_notices.h"
#include "ui/downloads_model.h"
#include "web/thread.h"

namespace tessaly {

class DownloadsWindow : public QWidget {
  Q_OBJECT

 public:
  explicit DownloadsWindow(Aria2Endpoint endpoint);
  ~DownloadsWindow() override;

  // Adds a row for the record and hands it to aria2.
  void Send(const HandoffRecord& record);
  // Shows the window, or raises it when it is shown already.
  void ShowOrRaise();
  // Later calls go to this daemon (the 设置 dialog changed it); the rows stay.
  void SetEndpoint(Aria2Endpoint endpoint);
  // What the 设置 button, and the status line's link to the setting to
  // check, open.
  void SetSettingsOpener(std::function<void()> open) { openSettings_ = std::move(open); }
  // Asks aria2 about the active rows now, unless a refresh is on its way.
  void RefreshNow() { Refresh(); }

  // For tests: the rows' texts and the status line as shown, row by row in
  // the table's order (sorted and filtered).
  int RowCount() const;
  QString CellText(int row, int column) const;
  QString CellTip(int row, int column) const;
  int Progress(int row) const;
  QString StatusLine() const;
  QString SummaryLine() const;
  std::string Gid(int row) const;

  using Column = DownloadsModel::Column;
  static constexpr Column kName = DownloadsModel::kName;
  static constexpr Column kSize = DownloadsModel::kSize;
  static constexpr Column kProgress = DownloadsModel::kProgress;
  static constexpr Column kSpeed = DownloadsModel::kSpeed;
  static constexpr Column kState = DownloadsModel::kState;

 signals:
  // A refresh's answer was taken in (for benchmarks and tests).
  void Refreshed();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // A worker thread the window waits for no answer from once it closes.
  struct Worker {
    ThreadHandle thread;
    bool handOff = false;  // a hand-off goes on while the window is hidden
  };
  struct HandOff {
    std::uint64_t id;
    HandoffRecord record;
  };

  // Hands the waiting records to aria2 on one worker, unless one is at it.
  void StartHandOffs();
  void Refresh();
  // Runs the button's call for the rows it fits (the selected ones, or for
  // `clear` every row that ended) in one exchange, then refreshes.
  void Act(DownloadAction action);
  void ApplyBatch(const ActionPlan& plan, const Aria2BatchAnswer& answer);
  void UpdateButtons();
  // The summary line and the clear button, once the events at hand are done:
  // a thousand rows sent in one go count once.
  void UpdateSummary();
  void ShowSummary();
  // The selected rows, as the model's row indices.
  std::vector<int> SelectedRows() const;
  const DownloadRow* RowShownAt(int row) const;
  // The status line: why aria2 cannot be reached, in the window's words.
  void ShowError(const Aria2Reason& why);
  void ShowError(const QString& line);
  // Runs work on a thread the window keeps, and its answer back here; false
  // when no thread could be started.
  bool OffThread(const std::function<std::function<void()>()>& work, bool handOff = false);
  // Stops the workers (all, or all but the hand-offs); their answers are dropped.
  void StopWorkers(bool handOffsToo);

  std::string rpcAddress_;  // as shown in the status line, without user info
  std::shared_ptr<Aria2Follower> follower_;
  DownloadNotices notices_;  // a desktop notification as a download ends
  DownloadsModel* model_;
  QSortFilterProxyModel* shown_;
  QTableView* table_;
  QLineEdit* filter_;
  QPushButton* pause_;
  QPushButton* resume_;
  QPushButton* remove_;
  QPushButton* clear_;
  QPushButton* settings_;
  std::function<void()> openSettings_;
  QLabel* summary_;
  QLabel* status_;
  QString statusWords_;  // the status line without its link's markup
  QTimer refresh_;
  QTimer summaryLater_;
  std::vector<HandOff> waitingHandOffs_;
  bool handingOff_ = false;
  std::map<std::uint64_t, Worker> workers_;
  std::uint64_t nextWorkerId_ = 1;
  bool refreshing_ = false;
};

}  // namespace tessaly
