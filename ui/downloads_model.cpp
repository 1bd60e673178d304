/*
 * Keeps the table's rows in one vector and answers a view from the cell values each row already
 * holds. Rows are named by ids that are not reused, and indexById_ gives an id's present place:
 * Append adds to it, Remove rebuilds it, and Update, Apply and Remove use it to skip ids whose
 * rows are gone. Update and Apply write the rows first, then pass pairs of row and column bits to
 * Changed, which tells the view. Summarize counts the rows afresh at each call.
 */
#include "ui/downloads_model.h"

#include <algorithm>

#include "handoff/aria2_answer.h"

namespace tessaly {
namespace {

// The order the state column sorts in: what moves first, what ended last.
int StateRank(const DownloadRow& row) {
  // With no state yet, a row still being handed over sorts between waiting and paused; one whose
  // hand-off failed comes last.
  if (!row.state) return row.handingOff ? 2 : 9;
  switch (*row.state) {
    case Aria2State::active:
      return 0;
    case Aria2State::waiting:
      return 1;
    case Aria2State::paused:
      return 3;
    case Aria2State::complete:
      return 4;
    case Aria2State::removed:
      return 5;
    case Aria2State::error:
      return 6;
    case Aria2State::missing:
      return 7;
    case Aria2State::unknown:
    case Aria2State::unreadable:
      break;
  }
  // Unknown and unreadable share this rank, after missing at 7 and before a failed hand-off at 9.
  return 8;
}

}  // namespace

// A row still being handed over is kept, since its answer will look it up by id. One with no state
// after that never got into aria2, so it can go like a finished one.
bool Clearable(const DownloadRow& row) {
  if (row.handingOff) return false;
  return !row.state || IsFinished(*row.state);
}

int DownloadsModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: a valid parent is a cell, and cells have no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DownloadsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant DownloadsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const DownloadRow& row = rows_[static_cast<std::size_t>(index.row())];
  const DownloadCells& cells = row.cells;
  const auto column = static_cast<Column>(index.column());
  if (role == Qt::DisplayRole) {
    switch (column) {
      case kName:
        return cells.name;
      case kSize:
        return cells.size;
      case kProgress:
        return cells.percent;
      case kSpeed:
        return cells.speed;
      case kState:
        return cells.stateText;
      case kColumns:
        break;
    }
  } else if (role == kSortRole) {
    switch (column) {
      case kName:
        return cells.name;
      case kSize:
        // Sorted as a number, 900 KiB comes before 1.0 MiB; as text it would come after.
        return QVariant::fromValue<qulonglong>(cells.sizeBytes);
      case kProgress:
        return cells.percent;
      case kSpeed:
        return QVariant::fromValue<qulonglong>(cells.speedBytes);
      case kState:
        return StateRank(row);
      case kColumns:
        break;
    }
  } else if (role == Qt::AccessibleTextRole) {
    // What a screen reader says: the name cell speaks for the row (file,
    // state, progress); the bar's cell says what the bar shows.
    const QString progress = QString::fromUtf8("进度 %1%").arg(cells.percent);
    if (column == kName)
      return cells.name + QString::fromUtf8("，") + cells.stateText + QString::fromUtf8("，") +
             progress;
    if (column == kProgress) return progress;
  } else if (role == Qt::ToolTipRole && column == kState) {
    // The cell shows what fits; its tip holds the whole text and the row's error.
    return row.error.isEmpty() ? cells.stateText : cells.stateText + QLatin1Char('\n') + row.error;
  }
  // An invalid QVariant leaves the view to its own default for the role.
  return {};
}

QVariant DownloadsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kCaptions[] = {"文件名", "大小", "进度", "速度", "状态"};
  if (section < 0 || section >= kColumns) return {};
  return QString::fromUtf8(kCaptions[section]);
}

std::uint64_t DownloadsModel::Append(const QString& name, const QString& stateText) {
  const int at = static_cast<int>(rows_.size());
  // Qt needs this call before rows_ grows, with the first and last new row, here the same one.
  beginInsertRows(QModelIndex(), at, at);
  DownloadRow row;
  row.id = nextId_++;
  row.cells.name = name;
  row.cells.stateText = stateText;
  // Entered before endInsertRows, so a listener to its signal can already find the id.
  indexById_[row.id] = at;
  rows_.push_back(std::move(row));
  endInsertRows();
  return rows_.back().id;
}

int DownloadsModel::IndexOf(std::uint64_t id) const {
  const auto it = indexById_.find(id);
  return it != indexById_.end() ? it->second : -1;
}

void DownloadsModel::Update(const std::vector<std::uint64_t>& ids,
                            const std::function<unsigned(DownloadRow&, std::size_t)>& change) {
  std::vector<std::pair<int, unsigned>> changed;
  // k stays the place in ids even after a skipped one: for three ids with the second gone, change
  // gets 0 and 2, so a caller's parallel lists still line up. The row is a reference into rows_,
  // so change must not add or remove rows.
  for (std::size_t k = 0; k < ids.size(); ++k)
    if (const int at = IndexOf(ids[k]); at >= 0)
      changed.emplace_back(at, change(rows_[static_cast<std::size_t>(at)], k));
  Changed(std::move(changed));
}

void DownloadsModel::Apply(const std::vector<DownloadChange>& changes) {
  std::vector<std::pair<int, unsigned>> changed;
  changed.reserve(changes.size());
  for (const DownloadChange& change : changes) {
    const int at = IndexOf(change.id);
    if (at < 0) continue;
    DownloadRow& row = rows_[static_cast<std::size_t>(at)];
    DownloadCells& cells = row.cells;
    const DownloadCells& now = change.cells;
    const auto in = [&](Column column) { return (change.columns & Bit(column)) != 0; };
    if (in(kName)) cells.name = now.name;
    // The text and the byte count are taken together, so what is shown and what is sorted by
    // agree.
    if (in(kSize)) {
      cells.size = now.size;
      cells.sizeBytes = now.sizeBytes;
    }
    if (in(kProgress)) cells.percent = now.percent;
    if (in(kSpeed)) {
      cells.speed = now.speed;
      cells.speedBytes = now.speedBytes;
    }
    if (in(kState)) cells.stateText = now.stateText;
    // A name aria2 left out stays the one shown.
    const std::string name = row.shown.fileName;
    // The status is taken whole, whatever the column bits say: the next refresh is compared with
    // it.
    row.shown = change.status;
    if (row.shown.fileName.empty()) row.shown.fileName = name;
    row.state = change.status.state;
    // Pause and remove act on the download the row now shows.
    if (IsAria2Gid(change.status.gid)) row.gid = change.status.gid;
    changed.emplace_back(at, change.columns);
  }
  Changed(std::move(changed));
}

void DownloadsModel::Changed(std::vector<std::pair<int, unsigned>> rows) {
  // Sorting by row brings neighbours and repeats together, which the merging below relies on.
  std::sort(rows.begin(), rows.end());
  for (std::size_t first = 0; first < rows.size();) {
    std::size_t last = first;
    unsigned columns = rows[first].second;
    // Rows 2 and 3 with bits 1 and 8 become one run with bits 9, told as columns 0 to 3; row 5
    // starts another. A row listed twice joins its own run.
    while (last + 1 < rows.size() && rows[last + 1].first <= rows[last].first + 1)
      columns |= rows[++last].second;
    // With no bit set, the searches below would find no column to stop at.
    if (columns != 0) {
      int left = 0;
      while ((columns & (1u << left)) == 0) ++left;
      int right = kColumns - 1;
      while ((columns & (1u << right)) == 0) --right;
      emit dataChanged(index(rows[first].first, left), index(rows[last].first, right));
    }
    first = last + 1;
  }
}

void DownloadsModel::Remove(const std::vector<std::uint64_t>& ids) {
  std::vector<int> at;
  for (const std::uint64_t id : ids)
    if (const int found = IndexOf(id); found >= 0) at.push_back(found);
  if (at.empty()) return;
  std::sort(at.begin(), at.end());
  // A row listed twice would otherwise be erased twice, taking a neighbour with it.
  at.erase(std::unique(at.begin(), at.end()), at.end());
  // From the last run of rows to the first, so the earlier indices hold.
  for (std::size_t end = at.size(); end > 0;) {
    // For rows 1, 2 and 5, the first pass removes 5 and the second removes 1 and 2 together.
    std::size_t first = end - 1;
    while (first > 0 && at[first - 1] == at[first] - 1) --first;
    beginRemoveRows(QModelIndex(), at[first], at[end - 1]);
    rows_.erase(rows_.begin() + at[first], rows_.begin() + at[end - 1] + 1);
    endRemoveRows();
    end = first;
  }
  // Rows behind a removed one have moved up, so each id gets its place anew.
  indexById_.clear();
  for (std::size_t i = 0; i < rows_.size(); ++i) indexById_[rows_[i].id] = static_cast<int>(i);
}

DownloadSummary DownloadsModel::Summarize() const {
  DownloadSummary summary;
  for (const DownloadRow& row : rows_) {
    // Counted beside the other totals: a completed row adds to both clearable and finished.
    if (Clearable(row)) ++summary.clearable;
    if (!row.state) {
      ++(row.handingOff ? summary.waiting : summary.failed);
      continue;
    }
    switch (*row.state) {
      case Aria2State::active:
        ++summary.active;
        summary.speed += row.cells.speedBytes;
        break;
      case Aria2State::waiting:
      case Aria2State::paused:
        ++summary.waiting;
        break;
      case Aria2State::complete:
      case Aria2State::removed:
        ++summary.finished;
        break;
      case Aria2State::error:
      case Aria2State::missing:
      case Aria2State::unknown:
      case Aria2State::unreadable:
        ++summary.failed;
        break;
    }
  }
  return summary;
}

}  // namespace tessaly
