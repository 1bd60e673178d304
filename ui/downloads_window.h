#pragma once
// The downloads window: one row per file handed to aria2 (name, size, a
// progress bar, speed, state), refreshed about once a second in one RPC call
// for all rows while the window is shown, with pause, resume and remove for
// the selected rows. Each row keeps its own error; one line says when aria2
// cannot be reached or refuses. Every RPC call runs on a worker thread the
// window keeps and stops when it closes or goes; an answer comes back to the
// window's thread, or nowhere when the window is gone.

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "handoff/aria2_client.h"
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

  // For tests: the rows' texts and the status line as shown.
  int RowCount() const;
  QString CellText(int row, int column) const;
  QString CellTip(int row, int column) const;
  int Progress(int row) const;
  QString StatusLine() const;
  std::string Gid(int row) const;

  enum Column { kName, kSize, kProgress, kSpeed, kState };

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  enum class Action { pause, resume, remove };

  struct Row {
    std::uint64_t id = 0;
    std::string gid;                  // empty until aria2 answered the hand-off
    std::optional<Aria2State> state;  // none until aria2 reported one
    bool handingOff = true;           // the hand-off has not been answered yet
    QString stateText;                // the state cell's full text
    QString error;                    // why its hand-off or its last button failed
  };
  // A worker thread the window waits for no answer from once it closes.
  struct Worker {
    ThreadHandle thread;
    bool handOff = false;  // a hand-off goes on while the window is hidden
  };

  void Refresh();
  void ApplyStatuses(const Aria2Answer<std::vector<Aria2Status>>& answer);
  void ShowStatus(const Aria2Status& status, int row);
  void SetState(int row, const QString& text);
  // Runs the button's call for the selected rows it fits, then refreshes.
  void Act(Action action);
  void UpdateButtons();
  void DropRow(std::uint64_t id);
  int RowIndex(std::uint64_t id) const;  // -1 when the row is gone
  // The status line: why aria2 cannot be reached, in the window's words.
  void ShowError(const Aria2Reason& why);
  void ShowError(const QString& line);
  // Runs work on a thread the window keeps, and its answer back here; false
  // when no thread could be started.
  bool OffThread(const std::function<std::function<void()>()>& work, bool handOff = false);
  // Stops the workers (all, or all but the hand-offs); their answers are dropped.
  void StopWorkers(bool handOffsToo);

  std::string rpcAddress_;  // as shown in the status line, without user info
  std::shared_ptr<const Aria2Client> client_;
  QTableWidget* table_;
  QPushButton* pause_;
  QPushButton* resume_;
  QPushButton* remove_;
  QLabel* status_;
  QTimer refresh_;
  std::vector<Row> rows_;
  std::uint64_t nextRowId_ = 1;
  std::map<std::uint64_t, Worker> workers_;
  std::uint64_t nextWorkerId_ = 1;
  bool refreshing_ = false;
};

}  // namespace tessaly
