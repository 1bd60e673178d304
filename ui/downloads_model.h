#pragma once
// The downloads window's rows as a table model: one row per file handed to
// aria2. What a row shows is prepared as values (`DownloadCells`), off the
// window's thread where it can be (`PrepareChanges`, in download_cells.cpp); the model only takes
// them in and says which cells changed, in ranges, so a view repaints those
// and nothing measures the other rows.

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "handoff/aria2_status.h"

namespace tessaly {

// The state cell's words; aria2's own message follows the error and the
// unknown-download words.
namespace state_words {
inline constexpr const char* kSending = "正在交给 aria2…";
inline constexpr const char* kNotSent = "没有交给 aria2";
inline constexpr const char* kActive = "下载中";
inline constexpr const char* kWaiting = "等待中";
inline constexpr const char* kPaused = "已暂停";
inline constexpr const char* kComplete = "完成";
inline constexpr const char* kRemoved = "已删除";
inline constexpr const char* kError = "出错：";
inline constexpr const char* kUnknownState = "aria2 报告了未知的状态";
inline constexpr const char* kMissing = "aria2 不知道这个下载：";
inline constexpr const char* kUnreadable = "aria2 关于这个下载的回答无法读取";
inline constexpr const char* kAll[] = {kSending,      kNotSent,  kActive,    kWaiting,
                                       kPaused,       kComplete, kRemoved,   kError,
                                       kUnknownState, kMissing,  kUnreadable};
}  // namespace state_words

// The texts and numbers of one row's cells.
struct DownloadCells {
  QString name;
  QString size;  // empty while aria2 does not know it
  std::uint64_t sizeBytes = 0;
  int percent = 0;
  QString speed;  // empty unless the download is active
  std::uint64_t speedBytes = 0;
  QString stateText;  // the state cell's full text
};

struct DownloadRow {
  std::uint64_t id = 0;
  std::string gid;                  // empty until aria2 answered the hand-off
  std::uint64_t epoch = 0;          // the follower's Epoch() before the hand-off
  std::optional<Aria2State> state;  // none until aria2 reported one
  bool handingOff = true;           // the hand-off has not been answered yet
  QString error;                    // why its hand-off or its last button failed
  DownloadCells cells;
  Aria2Status shown;  // the status the cells show; no gid before the first
};

// A row as it was when a refresh asked about it. It holds no text of the
// window's: the worker that compares it shares no data with the window's
// thread.
struct DownloadAsked {
  std::uint64_t id = 0;
  Aria2Status shown;
};

// A refreshed row's new status and the cells that show it, made on the
// worker, and which columns differ from what the row showed when asked.
struct DownloadChange {
  std::uint64_t id = 0;
  Aria2Status status;
  DownloadCells cells;
  unsigned columns = 0;  // bit per column; only these cells are taken
};

// What the summary line counts.
struct DownloadSummary {
  int active = 0;
  int waiting = 0;   // waiting in aria2, paused, or still being handed over
  int finished = 0;  // complete or removed
  int failed = 0;    // failed, unknown to aria2, or never handed over
  int clearable = 0;
  std::uint64_t speed = 0;  // bytes per second, over the active rows
};

class DownloadsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kName, kSize, kProgress, kSpeed, kState, kColumns };
  // The value a column sorts by: bytes, percent, a state's rank.
  static constexpr int kSortRole = Qt::UserRole + 1;

  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  // A new row showing `name` and `stateText`; its id.
  std::uint64_t Append(const QString& name, const QString& stateText);
  const DownloadRow& At(int row) const { return rows_[static_cast<std::size_t>(row)]; }
  const std::vector<DownloadRow>& Rows() const { return rows_; }
  int IndexOf(std::uint64_t id) const;  // -1 when the row is gone

  // Changes the rows through `change(row, k)`, k the id's place in `ids`,
  // which returns the columns it changed; rows gone are skipped.
  void Update(const std::vector<std::uint64_t>& ids,
              const std::function<unsigned(DownloadRow&, std::size_t)>& change);
  // Takes in a refresh's prepared values; rows gone since are skipped.
  void Apply(const std::vector<DownloadChange>& changes);
  void Remove(const std::vector<std::uint64_t>& ids);

  DownloadSummary Summarize() const;

  static constexpr unsigned Bit(Column column) { return 1u << column; }
  static constexpr unsigned kStateBits = 1u << kState;

 private:
  // Says which cells of which rows changed: one range per run of rows.
  void Changed(std::vector<std::pair<int, unsigned>> rows);

  std::vector<DownloadRow> rows_;
  std::unordered_map<std::uint64_t, int> indexById_;
  std::uint64_t nextId_ = 1;
};

// Whether a row with this state has left aria2's queue and can be cleared.
bool Clearable(const DownloadRow& row);

// The state cell's text for a status aria2 reported.
QString StateText(const Aria2Status& status);
// The cells a status shows; the name is empty when aria2 left it out.
DownloadCells CellsFor(const Aria2Status& status);

// The changes a refresh makes, worked out away from the window's thread:
// `asked` the rows in the order asked, `statuses` the answer in that order.
// A row that would show the same as before makes no change; a name aria2
// leaves out keeps the one shown.
std::vector<DownloadChange> PrepareChanges(const std::vector<DownloadAsked>& asked,
                                           const std::vector<Aria2Status>& statuses);

}  // namespace tessaly
