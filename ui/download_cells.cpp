// What a row's cells show for a status aria2 reported, and which of them a
// refresh changes: worked out on the worker that asked, away from the model
// and the window's thread.
#include <algorithm>

#include "ui/downloads_model.h"
#include "ui/utf8_text.h"

namespace tessaly {
namespace {

// 1.4 MiB, 532.0 KiB, 17 B, as the command line shows them.
QString SizeText(std::uint64_t bytes) { return FromUtf8(BinarySizeText(bytes)); }

}  // namespace

QString StateText(const Aria2Status& status) {
  using namespace state_words;
  switch (status.state) {
    case Aria2State::active:
      return QString::fromUtf8(kActive);
    case Aria2State::waiting:
      return QString::fromUtf8(kWaiting);
    case Aria2State::paused:
      return QString::fromUtf8(kPaused);
    case Aria2State::complete:
      return QString::fromUtf8(kComplete);
    case Aria2State::removed:
      return QString::fromUtf8(kRemoved);
    case Aria2State::error:
      return QString::fromUtf8(kError) + FromUtf8(status.errorMessage);
    case Aria2State::missing:
      break;
    case Aria2State::unknown:
      return QString::fromUtf8(kUnknownState);
    case Aria2State::unreadable:
      return QString::fromUtf8(kUnreadable);
  }
  return QString::fromUtf8(kMissing) + FromUtf8(status.errorMessage);
}

DownloadCells CellsFor(const Aria2Status& status) {
  DownloadCells cells;
  cells.name = FromUtf8(status.fileName);
  cells.sizeBytes = status.totalLength;
  cells.size = status.totalLength > 0 ? SizeText(status.totalLength) : QString();
  cells.percent = ShownPercent(status);
  const bool active = status.state == Aria2State::active;
  cells.speedBytes = active ? status.downloadSpeed : 0;
  cells.speed = active ? SizeText(status.downloadSpeed) + QStringLiteral("/s") : QString();
  cells.stateText = StateText(status);
  return cells;
}

namespace {

std::uint64_t SpeedShown(const Aria2Status& status) {
  return status.state == Aria2State::active ? status.downloadSpeed : 0;
}

// The columns whose cells differ between what `was` and `now` show.
unsigned ChangedColumns(const Aria2Status& was, const Aria2Status& now) {
  using Model = DownloadsModel;
  const bool named = !now.fileName.empty();
  // Before the first status, every cell shows something else.
  if (was.gid.empty())
    return ~0u & ((1u << Model::kColumns) - 1) & ~(named ? 0u : Model::Bit(Model::kName));
  unsigned columns = 0;
  if (named && now.fileName != was.fileName) columns |= Model::Bit(Model::kName);
  if (now.totalLength != was.totalLength) columns |= Model::Bit(Model::kSize);
  if (ShownPercent(now) != ShownPercent(was)) columns |= Model::Bit(Model::kProgress);
  if (SpeedShown(now) != SpeedShown(was)) columns |= Model::Bit(Model::kSpeed);
  if (now.state != was.state || now.errorMessage != was.errorMessage)
    columns |= Model::Bit(Model::kState);
  return columns;
}

}  // namespace

std::vector<DownloadChange> PrepareChanges(const std::vector<DownloadAsked>& asked,
                                           const std::vector<Aria2Status>& statuses) {
  std::vector<DownloadChange> changes;
  const std::size_t count = std::min(asked.size(), statuses.size());
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned columns = ChangedColumns(asked[i].shown, statuses[i]);
    // A row that goes on as the download aria2 followed its own with changes
    // though no cell does.
    if (columns == 0 && asked[i].shown.gid == statuses[i].gid) continue;
    changes.push_back({asked[i].id, statuses[i], CellsFor(statuses[i]), columns});
  }
  return changes;
}

}  // namespace tessaly
