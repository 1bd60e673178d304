#include "ui/queue_model.h"

#include "text/utf8.h"

namespace tessaly {
namespace {

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QueueModel::QueueModel(const QueueWalker& walker, QObject* parent)
    : QAbstractTableModel(parent), walker_(walker), rows_(static_cast<int>(walker.Queue().Size())) {
  gathering_.setSingleShot(true);
  gathering_.setInterval(kChangesGatheredMs);
  connect(&gathering_, &QTimer::timeout, this, &QueueModel::SignalChanges);
}

int QueueModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int QueueModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QString QueueModel::StateText(const QueueEntry& entry) {
  switch (entry.state) {
    case EntryState::waiting:
      return QString::fromUtf8("等待");
    case EntryState::waitingForCode:
      return QString::fromUtf8("等待输入验证码");
    case EntryState::resolving:
      return QString::fromUtf8("正在获取");
    case EntryState::resolved:
      return QString::fromUtf8("已获取地址");
    case EntryState::sentToAria2:
      return QString::fromUtf8("已发送到 aria2");
    case EntryState::failed:
      return QString::fromUtf8("失败：") + FromUtf8(entry.reason);
  }
  return {};
}

QVariant QueueModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_ ||
      static_cast<std::size_t>(index.row()) >= walker_.Queue().Size())
    return {};
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  const QueueEntry& entry = walker_.Queue().At(static_cast<std::size_t>(index.row()));
  switch (index.column()) {
    case kPage:
      return FromUtf8(entry.address.address);
    case kDescription:
      return FromUtf8(entry.description);
    case kState:
      return StateText(entry);
    case kPlain:
      return FromUtf8(GbkToUtf8(entry.plain));
    default:
      return {};
  }
}

QVariant QueueModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kPage:
      return QString::fromUtf8("下载页面地址");
    case kDescription:
      return QString::fromUtf8("文件说明");
    case kState:
      return QString::fromUtf8("状态");
    case kPlain:
      return QString::fromUtf8("普通下载地址");
    default:
      return {};
  }
}

void QueueModel::RowsAdded(std::size_t first, std::size_t last) {
  SignalChanges();
  beginInsertRows({}, static_cast<int>(first), static_cast<int>(last));
  rows_ = static_cast<int>(walker_.Queue().Size());
  endInsertRows();
}

void QueueModel::RowChanged(std::size_t row) {
  const int at = static_cast<int>(row);
  if (at >= rows_) return;
  changed_.insert(at);
  if (!gathering_.isActive()) gathering_.start();
}

void QueueModel::SignalChanges() {
  gathering_.stop();
  const std::set<int> changed = std::move(changed_);
  changed_.clear();
  // One signal per run of neighbouring rows.
  for (auto run = changed.begin(); run != changed.end();) {
    const int first = *run;
    int last = first;
    while (++run != changed.end() && *run == last + 1) last = *run;
    emit dataChanged(index(first, 0), index(last, kColumns - 1));
  }
}

void QueueModel::RowRemoved(std::size_t row) {
  SignalChanges();
  beginRemoveRows({}, static_cast<int>(row), static_cast<int>(row));
  rows_ = static_cast<int>(walker_.Queue().Size());
  endRemoveRows();
}

}  // namespace tessaly
