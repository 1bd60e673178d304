#include "ui/downloads_window.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QProgressBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/aria2_failure_words.h"
#include "ui/post_to_window_thread.h"
#include "ui/window_icon.h"

namespace tessaly {
namespace {

constexpr int kRefreshMilliseconds = 1000;

// The state cell's words; aria2's own message follows the error and the
// unknown-download words.
const char* const kSendingWord = "正在交给 aria2…";
const char* const kNotSentWord = "没有交给 aria2";
const char* const kActiveWord = "下载中";
const char* const kWaitingWord = "等待中";
const char* const kPausedWord = "已暂停";
const char* const kCompleteWord = "完成";
const char* const kRemovedWord = "已删除";
const char* const kErrorWord = "出错：";
const char* const kUnknownStateWord = "aria2 报告了未知的状态";
const char* const kMissingWord = "aria2 不知道这个下载：";
const char* const kStateWords[] = {kSendingWord,      kNotSentWord,  kActiveWord,  kWaitingWord,
                                   kPausedWord,       kCompleteWord, kRemovedWord, kErrorWord,
                                   kUnknownStateWord, kMissingWord};

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// 1.4 MiB, 532.0 KiB, 17 B, as the command line shows them.
QString SizeText(std::uint64_t bytes) { return FromUtf8(BinarySizeText(bytes)); }

QString StateText(const Aria2Status& status) {
  switch (status.state) {
    case Aria2State::active:
      return QString::fromUtf8(kActiveWord);
    case Aria2State::waiting:
      return QString::fromUtf8(kWaitingWord);
    case Aria2State::paused:
      return QString::fromUtf8(kPausedWord);
    case Aria2State::complete:
      return QString::fromUtf8(kCompleteWord);
    case Aria2State::removed:
      return QString::fromUtf8(kRemovedWord);
    case Aria2State::error:
      return QString::fromUtf8(kErrorWord) + FromUtf8(status.errorMessage);
    case Aria2State::missing:
      break;
    case Aria2State::unknown:
      return QString::fromUtf8(kUnknownStateWord);
  }
  return QString::fromUtf8(kMissingWord) + FromUtf8(status.errorMessage);
}

bool Pausable(const std::optional<Aria2State>& state) {
  return state == Aria2State::active || state == Aria2State::waiting;
}

using GidCall = Aria2Answer<std::string> (Aria2Client::*)(const std::string&) const;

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
  // Wide enough for the longest state word, measured once rather than on
  // every change of every row; a longer message is elided, whole in the tip.
  const QFontMetrics metrics(table_->font());
  int widest = 0;
  for (const char* word : kStateWords)
    widest = std::max(widest, metrics.horizontalAdvance(QString::fromUtf8(word)));
  const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
  table_->horizontalHeader()->setSectionResizeMode(kState, QHeaderView::Interactive);
  table_->horizontalHeader()->resizeSection(kState, widest + margins + metrics.averageCharWidth());
  table_->verticalHeader()->hide();
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setAccessibleName(QString::fromUtf8("下载列表"));
  connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });

  pause_ = new QPushButton(QString::fromUtf8("暂停"), this);
  resume_ = new QPushButton(QString::fromUtf8("继续"), this);
  remove_ = new QPushButton(QString::fromUtf8("删除"), this);
  connect(pause_, &QPushButton::clicked, this, [this] { Act(Action::pause); });
  connect(resume_, &QPushButton::clicked, this, [this] { Act(Action::resume); });
  connect(remove_, &QPushButton::clicked, this, [this] { Act(Action::remove); });

  status_ = new QLabel(this);
  status_->setTextFormat(Qt::PlainText);
  status_->setWordWrap(true);
  status_->setAccessibleName(QString::fromUtf8("aria2 状态"));
  // Its line is kept even when empty, and it sits above the buttons: a line
  // that appears moves neither them nor the table.
  status_->setMinimumHeight(status_->fontMetrics().lineSpacing());

  auto* buttons = new QHBoxLayout();
  buttons->addWidget(pause_);
  buttons->addWidget(resume_);
  buttons->addWidget(remove_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  layout->addWidget(status_);
  layout->addLayout(buttons);

  refresh_.setInterval(kRefreshMilliseconds);
  connect(&refresh_, &QTimer::timeout, this, [this] { Refresh(); });
  UpdateButtons();
}

DownloadsWindow::~DownloadsWindow() { StopWorkers(true); }

void DownloadsWindow::ShowOrRaise() {
  show();
  raise();
  activateWindow();
}

// Nobody looks at a hidden window: it asks aria2 nothing until shown again.
void DownloadsWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refresh_.start();
  Refresh();
}

void DownloadsWindow::hideEvent(QHideEvent* event) {
  refresh_.stop();
  QWidget::hideEvent(event);
}

// A hand-off still on its way goes on: its row is shown when the window is.
void DownloadsWindow::closeEvent(QCloseEvent* event) {
  StopWorkers(false);
  QWidget::closeEvent(event);
}

bool DownloadsWindow::OffThread(const std::function<std::function<void()>()>& work, bool handOff) {
  QPointer<DownloadsWindow> self(this);
  const std::uint64_t key = nextWorkerId_++;
  // The answer goes to the window's thread, and nowhere when the window is
  // gone or stopped the worker.
  WindowThreadInbox* inbox = &ApplicationInbox();
  ThreadHandle thread = StartThread([self, work, inbox, key] {
    std::function<void()> answer = work();
    if (CurrentThreadStopRequested()) return;
    inbox->Post([self, key, answer = std::move(answer)] {
      if (self && self->workers_.erase(key) > 0) answer();
    });
  });
  if (!thread) return false;
  workers_[key] = {std::move(thread), handOff};
  return true;
}

void DownloadsWindow::StopWorkers(bool handOffsToo) {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->second.handOff && !handOffsToo) {
      ++it;
      continue;
    }
    StopThread(it->second.thread);
    it = workers_.erase(it);
  }
  refreshing_ = false;  // a refresh, if one ran, was stopped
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
  table_->setItem(row, kState, new QTableWidgetItem());
  const std::uint64_t id = nextRowId_++;
  rows_.push_back({});
  rows_.back().id = id;
  SetState(row, QString::fromUtf8(kSendingWord));

  // A failed hand-off is said on its own row; the status line only when
  // aria2 could not be reached at all.
  const auto failed = [this](std::uint64_t id, const QString& why, bool aboutConnection) {
    const int at = RowIndex(id);
    if (at < 0) return;
    rows_[static_cast<std::size_t>(at)].handingOff = false;
    rows_[static_cast<std::size_t>(at)].error = why;
    SetState(at, QString::fromUtf8(kNotSentWord));
    if (aboutConnection) ShowError(why);
    UpdateButtons();
  };
  const std::shared_ptr<const Aria2Client> client = client_;
  const bool started = OffThread(
      [this, client, record, id, failed]() -> std::function<void()> {
        Aria2Answer<std::string> added = client->AddUri(record);
        return [this, added = std::move(added), id, failed] {
          if (!added.ok()) {
            failed(id, Aria2FailureLine(added, rpcAddress_), IsConnectionFailure(added.failure));
            return;
          }
          const int at = RowIndex(id);
          if (at < 0) return;
          Row& row = rows_[static_cast<std::size_t>(at)];
          row.gid = *added.value;
          row.handingOff = false;
          row.state = Aria2State::waiting;
          SetState(at, QString::fromUtf8(kWaitingWord));
          status_->clear();
          UpdateButtons();
          Refresh();
        };
      },
      true);
  // Without a thread the call never happens: said as aria2's own failures are.
  if (!started) failed(id, NoAria2ThreadLine(), true);
}

void DownloadsWindow::Refresh() {
  if (refreshing_ || !isVisible()) return;  // one call at a time; the next tick asks again
  // Downloads that ended keep what they last showed; the others are asked.
  std::vector<std::string> gids;
  for (const Row& row : rows_)
    if (!row.gid.empty() && !(row.state && IsFinished(*row.state))) gids.push_back(row.gid);
  if (gids.empty()) return;
  refreshing_ = true;
  const std::shared_ptr<const Aria2Client> client = client_;
  const bool started = OffThread([this, client, gids]() -> std::function<void()> {
    auto answer = client->TellStatus(gids);
    return [this, answer = std::move(answer)] {
      refreshing_ = false;
      ApplyStatuses(answer);
    };
  });
  if (!started) {
    refreshing_ = false;
    ShowError(NoAria2ThreadLine());
  }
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
  UpdateButtons();
}

void DownloadsWindow::ShowStatus(const Aria2Status& status, int row) {
  if (!status.fileName.empty()) table_->item(row, kName)->setText(FromUtf8(status.fileName));
  table_->item(row, kSize)
      ->setText(status.totalLength > 0 ? SizeText(status.totalLength) : QString());
  rows_[static_cast<std::size_t>(row)].state = status.state;
  if (auto* bar = qobject_cast<QProgressBar*>(table_->cellWidget(row, kProgress)))
    bar->setValue(ShownPercent(status));
  table_->item(row, kSpeed)
      ->setText(status.state == Aria2State::active
                    ? SizeText(status.downloadSpeed) + QStringLiteral("/s")
                    : QString());
  SetState(row, StateText(status));
}

// The cell shows what fits; its tip holds the whole text and the row's error.
void DownloadsWindow::SetState(int row, const QString& text) {
  Row& kept = rows_[static_cast<std::size_t>(row)];
  kept.stateText = text;
  QTableWidgetItem* item = table_->item(row, kState);
  item->setText(text);
  item->setToolTip(kept.error.isEmpty() ? text : text + QLatin1Char('\n') + kept.error);
}

void DownloadsWindow::Act(Action action) {
  struct Job {
    std::uint64_t id;
    std::string gid;
    GidCall call;
  };
  std::vector<Job> jobs;
  std::vector<std::uint64_t> dropNow;
  for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    if (row.handingOff) continue;
    switch (action) {
      case Action::pause:
        if (Pausable(row.state)) jobs.push_back({row.id, row.gid, &Aria2Client::Pause});
        break;
      case Action::resume:
        if (row.state == Aria2State::paused)
          jobs.push_back({row.id, row.gid, &Aria2Client::Unpause});
        break;
      case Action::remove:
        // Nothing in aria2 to remove: a failed hand-off, a download it forgot.
        if (row.gid.empty() || row.state == Aria2State::missing)
          dropNow.push_back(row.id);
        else if (row.state && IsFinished(*row.state))
          jobs.push_back({row.id, row.gid, &Aria2Client::RemoveDownloadResult});
        else
          jobs.push_back({row.id, row.gid, &Aria2Client::Remove});
        break;
    }
  }
  for (const std::uint64_t id : dropNow) DropRow(id);
  UpdateButtons();
  if (jobs.empty()) return;

  const std::shared_ptr<const Aria2Client> client = client_;
  const bool started = OffThread([this, client, jobs]() -> std::function<void()> {
    std::vector<Aria2Answer<std::string>> answers;
    for (const Job& job : jobs) answers.push_back(((*client).*job.call)(job.gid));
    return [this, jobs, answers = std::move(answers)] {
      for (std::size_t i = 0; i < jobs.size(); ++i) {
        const Aria2Answer<std::string>& answer = answers[i];
        const bool removes = jobs[i].call == &Aria2Client::Remove ||
                             jobs[i].call == &Aria2Client::RemoveDownloadResult;
        // aria2 refuses to forget a result it no longer holds: gone already.
        const bool gone = jobs[i].call == &Aria2Client::RemoveDownloadResult &&
                          answer.failure == Aria2Failure::aria2Error;
        if ((answer.ok() || gone) && removes) {
          DropRow(jobs[i].id);
          continue;
        }
        const int at = RowIndex(jobs[i].id);
        if (at < 0) continue;
        Row& row = rows_[static_cast<std::size_t>(at)];
        if (answer.ok()) {
          row.error.clear();
        } else if (IsConnectionFailure(answer.failure)) {
          ShowError(answer);
          continue;
        } else {
          row.error = Aria2FailureLine(answer, rpcAddress_);
        }
        SetState(at, row.stateText);
      }
      UpdateButtons();
      Refresh();
    };
  });
  if (!started) ShowError(NoAria2ThreadLine());
}

// Each button is offered only when a selected row can take it.
void DownloadsWindow::UpdateButtons() {
  bool pausable = false;
  bool resumable = false;
  bool removable = false;
  for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
    // Called while a row is inserted or removed too, before the rows agree.
    if (static_cast<std::size_t>(index.row()) >= rows_.size()) continue;
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    pausable = pausable || Pausable(row.state);
    resumable = resumable || row.state == Aria2State::paused;
    removable = removable || !row.handingOff;
  }
  pause_->setEnabled(pausable);
  resume_->setEnabled(resumable);
  remove_->setEnabled(removable);
}

void DownloadsWindow::DropRow(std::uint64_t id) {
  const int at = RowIndex(id);
  if (at < 0) return;
  rows_.erase(rows_.begin() + at);
  table_->removeRow(at);
  UpdateButtons();
}

int DownloadsWindow::RowIndex(std::uint64_t id) const {
  for (std::size_t row = 0; row < rows_.size(); ++row)
    if (rows_[row].id == id) return static_cast<int>(row);
  return -1;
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

QString DownloadsWindow::CellTip(int row, int column) const {
  const QTableWidgetItem* item = table_->item(row, column);
  return item != nullptr ? item->toolTip() : QString();
}

int DownloadsWindow::Progress(int row) const {
  const auto* bar = qobject_cast<const QProgressBar*>(table_->cellWidget(row, kProgress));
  return bar != nullptr ? bar->value() : -1;
}

QString DownloadsWindow::StatusLine() const { return status_->text(); }

std::string DownloadsWindow::Gid(int row) const {
  return rows_.at(static_cast<std::size_t>(row)).gid;
}

}  // namespace tessaly
