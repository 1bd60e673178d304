#include "ui/downloads_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "ui/aria2_failure_words.h"
#include "ui/post_to_window_thread.h"
#include "ui/window_icon.h"
#include "web/thread.h"

namespace tessaly {
namespace {

constexpr int kRefreshMilliseconds = 1000;

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// 1.4 MiB, 532.0 KiB, 17 B, as the command line shows them.
QString SizeText(std::uint64_t bytes) { return FromUtf8(BinarySizeText(bytes)); }

QString StateText(const Aria2Status& status) {
  switch (status.state) {
    case Aria2State::active:
      return QString::fromUtf8("下载中");
    case Aria2State::waiting:
      return QString::fromUtf8("等待中");
    case Aria2State::paused:
      return QString::fromUtf8("已暂停");
    case Aria2State::complete:
      return QString::fromUtf8("完成");
    case Aria2State::removed:
      return QString::fromUtf8("已删除");
    case Aria2State::error:
      return QString::fromUtf8("出错：") + FromUtf8(status.errorMessage);
    case Aria2State::missing:
      break;
    case Aria2State::unknown:
      return QString::fromUtf8("aria2 报告了未知的状态");
  }
  return QString::fromUtf8("aria2 不知道这个下载：") + FromUtf8(status.errorMessage);
}

}  // namespace

DownloadsWindow::DownloadsWindow(Aria2Endpoint endpoint)
    : QWidget(nullptr),
      rpcAddress_(endpoint.rpcUrl),
      client_(std::make_shared<const Aria2Client>(std::move(endpoint))) {
  setWindowTitle(QString::fromUtf8("下载 - Tessaly"));
  setWindowIcon(WindowIcon());
  resize(640, 300);

  table_ = new QTableWidget(0, 5, this);
  table_->setHorizontalHeaderLabels({QString::fromUtf8("文件名"), QString::fromUtf8("大小"),
                                     QString::fromUtf8("进度"), QString::fromUtf8("速度"),
                                     QString::fromUtf8("状态")});
  table_->horizontalHeader()->setSectionResizeMode(kName, QHeaderView::Stretch);
  table_->horizontalHeader()->setSectionResizeMode(kState, QHeaderView::ResizeToContents);
  table_->verticalHeader()->hide();
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setAccessibleName(QString::fromUtf8("下载列表"));

  auto* pause = new QPushButton(QString::fromUtf8("暂停"), this);
  auto* resume = new QPushButton(QString::fromUtf8("继续"), this);
  auto* remove = new QPushButton(QString::fromUtf8("删除"), this);
  connect(pause, &QPushButton::clicked, this, [this] { ForSelected(&Aria2Client::Pause); });
  connect(resume, &QPushButton::clicked, this, [this] { ForSelected(&Aria2Client::Unpause); });
  connect(remove, &QPushButton::clicked, this, [this] { ForSelected(&Aria2Client::Remove); });

  status_ = new QLabel(this);
  status_->setTextFormat(Qt::PlainText);
  status_->setWordWrap(true);
  status_->setAccessibleName(QString::fromUtf8("aria2 状态"));

  auto* buttons = new QHBoxLayout();
  buttons->addWidget(pause);
  buttons->addWidget(resume);
  buttons->addWidget(remove);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  layout->addLayout(buttons);
  layout->addWidget(status_);

  refresh_.setInterval(kRefreshMilliseconds);
  connect(&refresh_, &QTimer::timeout, this, [this] { Refresh(); });
  refresh_.start();
}

void DownloadsWindow::ShowOrRaise() {
  show();
  raise();
  activateWindow();
}

void DownloadsWindow::OffThread(const std::function<std::function<void()>()>& work) {
  QPointer<DownloadsWindow> self(this);
  // The answer goes to the window's thread, and nowhere when the window is gone.
  WindowThreadInbox* inbox = &ApplicationInbox();
  const ThreadHandle thread = StartThread([self, work, inbox] {
    std::function<void()> answer = work();
    if (CurrentThreadStopRequested()) return;
    inbox->Post([self, answer = std::move(answer)] {
      if (self) answer();
    });
  });
  // Without a thread the call never happens: said as aria2's own failures are.
  if (!thread) {
    refreshing_ = false;
    ShowError(NoAria2ThreadLine());
  }
}

void DownloadsWindow::Send(const HandoffRecord& record) {
  const int row = table_->rowCount();
  table_->insertRow(row);
  table_->setItem(row, kName, new QTableWidgetItem(FromUtf8(record.fileName)));
  table_->setItem(row, kSize, new QTableWidgetItem());
  auto* bar = new QProgressBar();
  bar->setRange(0, 100);
  bar->setValue(0);
  table_->setCellWidget(row, kProgress, bar);
  table_->setItem(row, kSpeed, new QTableWidgetItem());
  table_->setItem(row, kState, new QTableWidgetItem(QString::fromUtf8("正在交给 aria2…")));
  rows_.push_back({});

  const std::shared_ptr<const Aria2Client> client = client_;
  OffThread([this, client, record, row]() -> std::function<void()> {
    const Aria2Answer<std::string> added = client->AddUri(record);
    return [this, added, row] {
      if (added.ok()) {
        rows_[static_cast<std::size_t>(row)].gid = *added.value;
        table_->item(row, kState)->setText(QString::fromUtf8("等待中"));
        status_->clear();
        Refresh();
      } else {
        rows_[static_cast<std::size_t>(row)].failed = true;
        table_->item(row, kState)->setText(QString::fromUtf8("没有交给 aria2"));
        ShowError(added);
      }
    };
  });
}

void DownloadsWindow::Refresh() {
  if (refreshing_) return;  // one call at a time; the next tick asks again
  // Downloads that ended keep what they last showed; the others are asked.
  std::vector<std::string> gids;
  for (const Row& row : rows_)
    if (!row.gid.empty() && !row.ended) gids.push_back(row.gid);
  if (gids.empty()) return;
  refreshing_ = true;
  const std::shared_ptr<const Aria2Client> client = client_;
  OffThread([this, client, gids]() -> std::function<void()> {
    auto answer = client->TellStatus(gids);
    return [this, answer = std::move(answer)] {
      refreshing_ = false;
      ApplyStatuses(answer);
    };
  });
}

void DownloadsWindow::ApplyStatuses(const Aria2Answer<std::vector<Aria2Status>>& answer) {
  if (!answer.ok()) {
    ShowError(answer);
    return;
  }
  status_->clear();
  for (const Aria2Status& status : *answer.value)
    for (std::size_t row = 0; row < rows_.size(); ++row)
      if (rows_[row].gid == status.gid) ShowStatus(status, static_cast<int>(row));
}

void DownloadsWindow::ShowStatus(const Aria2Status& status, int row) {
  if (!status.fileName.empty()) table_->item(row, kName)->setText(FromUtf8(status.fileName));
  table_->item(row, kSize)
      ->setText(status.totalLength > 0 ? SizeText(status.totalLength) : QString());
  rows_[static_cast<std::size_t>(row)].ended = IsFinished(status.state);
  if (auto* bar = qobject_cast<QProgressBar*>(table_->cellWidget(row, kProgress)))
    bar->setValue(ShownPercent(status));
  table_->item(row, kSpeed)
      ->setText(status.state == Aria2State::active
                    ? SizeText(status.downloadSpeed) + QStringLiteral("/s")
                    : QString());
  table_->item(row, kState)->setText(StateText(status));
}

void DownloadsWindow::ForSelected(Aria2Answer<std::string> (Aria2Client::*call)(const std::string&)
                                      const) {
  std::set<int> selected;
  for (const QModelIndex& index : table_->selectionModel()->selectedRows())
    selected.insert(index.row());
  std::vector<std::string> gids;
  for (const int row : selected)
    if (!rows_[static_cast<std::size_t>(row)].gid.empty())
      gids.push_back(rows_[static_cast<std::size_t>(row)].gid);
  if (gids.empty()) return;
  const std::shared_ptr<const Aria2Client> client = client_;
  OffThread([this, client, gids, call]() -> std::function<void()> {
    Aria2Reason failed;
    for (const std::string& gid : gids) {
      Aria2Answer<std::string> answer = ((*client).*call)(gid);
      if (!answer.ok()) failed = std::move(answer);
    }
    return [this, failed] {
      if (failed.failure != Aria2Failure::none) ShowError(failed);
      Refresh();
    };
  });
}

void DownloadsWindow::ShowError(const Aria2Reason& why) {
  ShowError(Aria2FailureLine(why, rpcAddress_));
}

void DownloadsWindow::ShowError(const QString& line) { status_->setText(line); }

int DownloadsWindow::RowCount() const { return table_->rowCount(); }

QString DownloadsWindow::CellText(int row, int column) const {
  const QTableWidgetItem* item = table_->item(row, column);
  return item != nullptr ? item->text() : QString();
}

int DownloadsWindow::Progress(int row) const {
  const auto* bar = qobject_cast<const QProgressBar*>(table_->cellWidget(row, kProgress));
  return bar != nullptr ? bar->value() : -1;
}

QString DownloadsWindow::StatusLine() const { return status_->text(); }

}  // namespace tessaly
