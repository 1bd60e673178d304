#include "ui/downloads_window.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <thread>

#include "ui/aria2_failure_words.h"
#include "ui/desktop_notification.h"
#include "ui/post_to_window_thread.h"
#include "ui/progress_bar_delegate.h"
#include "ui/utf8_text.h"
#include "ui/window_icon.h"

namespace tessaly {
namespace {

using namespace state_words;
using Model = DownloadsModel;

constexpr int kRefreshMilliseconds = 1000;
constexpr int kForgetAttempts = 50;
constexpr auto kForgetPause = std::chrono::milliseconds(100);

// aria2 keeps the result of a download it removed; it forgets it only once
// the download has stopped, which a running one does a little after the
// remove. Asked again until then, for a few seconds at most, on the worker.
void ForgetRemoved(const Aria2Client& client, const std::vector<Aria2GidCall>& calls,
                   const Aria2BatchAnswer& answer) {
  if (!answer.ok()) return;
  std::vector<Aria2GidCall> forget;
  for (std::size_t i = 0; i < calls.size() && i < answer.value->size(); ++i)
    if (calls[i].method == Aria2Method::remove && (*answer.value)[i].ok())
      forget.push_back({Aria2Method::removeDownloadResult, calls[i].gid});
  for (int attempt = 0; attempt < kForgetAttempts && !forget.empty(); ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(kForgetPause);
    if (CurrentThreadStopRequested()) return;
    const Aria2BatchAnswer forgot = client.Batch(forget);
    if (!forgot.ok()) return;
    std::vector<Aria2GidCall> left;
    for (std::size_t i = 0; i < forget.size() && i < forgot.value->size(); ++i)
      if (!(*forgot.value)[i].ok()) left.push_back(forget[i]);
    forget.swap(left);
  }
}

}  // namespace

DownloadsWindow::DownloadsWindow(Aria2Endpoint endpoint)
    : QWidget(nullptr),
      rpcAddress_(endpoint.rpcUrl),
      follower_(std::make_shared<Aria2Follower>(std::move(endpoint))),
      notices_(NotifyDesktop) {
  // Ends heard while the window is hidden or closed still reach the desktop.
  QPointer<DownloadsWindow> self(this);
  WindowThreadInbox* inbox = &ApplicationInbox();
  follower_->WatchEnds([self, inbox](const Aria2Announcement& heard) {
    inbox->Post([self, heard] {
      if (self) self->notices_.Reported(heard.gid, StateOfEnd(heard.end));
    });
  });
  setWindowTitle(QString::fromUtf8("下载 - Tessaly"));
  setWindowIcon(WindowIcon());
  resize(640, 300);

  model_ = new DownloadsModel(this);
  shown_ = new QSortFilterProxyModel(this);
  shown_->setSourceModel(model_);
  shown_->setSortRole(DownloadsModel::kSortRole);
  shown_->setSortCaseSensitivity(Qt::CaseInsensitive);
  shown_->setFilterKeyColumn(kName);
  shown_->setFilterCaseSensitivity(Qt::CaseInsensitive);

  filter_ = new QLineEdit(this);
  filter_->setPlaceholderText(QString::fromUtf8("按文件名筛选"));
  filter_->setAccessibleName(QString::fromUtf8("筛选下载"));
  filter_->setClearButtonEnabled(true);
  connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
    shown_->setFilterFixedString(text);
    UpdateButtons();
  });

  table_ = new QTableView(this);
  table_->setModel(shown_);
  table_->setItemDelegateForColumn(kProgress, new ProgressBarDelegate(table_));
  // Every width is set once here, from the font: a column sized to its
  // contents would measure every row at every change of any.
  QHeaderView* columns = table_->horizontalHeader();
  const QFontMetrics metrics(table_->font());
  const int margins =
      2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + metrics.averageCharWidth();
  const auto fit = [&](const QString& widest) {
    return metrics.horizontalAdvance(widest) + margins;
  };
  columns->setSectionResizeMode(QHeaderView::Interactive);
  columns->setSectionResizeMode(kName, QHeaderView::Stretch);
  columns->resizeSection(kSize, fit(QStringLiteral("1023.9 MiB")));
  columns->resizeSection(kProgress, fit(QStringLiteral("100%")) * 2);
  columns->resizeSection(kSpeed, fit(QStringLiteral("1023.9 KiB/s")));
  // Wide enough for the longest state word; a longer message is elided,
  // whole in the tip.
  int widest = 0;
  for (const char* word : kAll)
    widest = std::max(widest, metrics.horizontalAdvance(QString::fromUtf8(word)));
  columns->resizeSection(kState, widest + margins);
  // Unsorted until a header is clicked: rows stay in the order sent.
  columns->setSortIndicator(-1, Qt::AscendingOrder);
  table_->setSortingEnabled(true);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(metrics.lineSpacing() + 8);
  table_->setWordWrap(false);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setAccessibleName(QString::fromUtf8("下载列表"));
  connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { UpdateButtons(); });

  pause_ = new QPushButton(QString::fromUtf8("暂停"), this);
  resume_ = new QPushButton(QString::fromUtf8("继续"), this);
  remove_ = new QPushButton(QString::fromUtf8("删除"), this);
  clear_ = new QPushButton(QString::fromUtf8("清除已完成"), this);
  connect(pause_, &QPushButton::clicked, this, [this] { Act(DownloadAction::pause); });
  connect(resume_, &QPushButton::clicked, this, [this] { Act(DownloadAction::resume); });
  connect(remove_, &QPushButton::clicked, this, [this] { Act(DownloadAction::remove); });
  connect(clear_, &QPushButton::clicked, this, [this] { Act(DownloadAction::clear); });
  settings_ = new QPushButton(QString::fromUtf8("设置…"), this);
  settings_->setObjectName(QStringLiteral("settingsButton"));
  connect(settings_, &QPushButton::clicked, this, [this] {
    if (openSettings_) openSettings_();
  });

  summary_ = new QLabel(this);
  summary_->setTextFormat(Qt::PlainText);
  summary_->setAccessibleName(QString::fromUtf8("下载统计"));
  status_ = new QLabel(this);
  status_->setTextFormat(Qt::PlainText);
  status_->setWordWrap(true);
  status_->setAccessibleName(QString::fromUtf8("aria2 状态"));
  status_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  connect(status_, &QLabel::linkActivated, this, [this] {
    if (openSettings_) openSettings_();
  });
  // Its line is kept even when empty, and it sits above the buttons: a line
  // that appears moves neither them nor the table.
  status_->setMinimumHeight(status_->fontMetrics().lineSpacing());

  auto* buttons = new QHBoxLayout();
  buttons->addWidget(pause_);
  buttons->addWidget(resume_);
  buttons->addWidget(remove_);
  buttons->addWidget(clear_);
  buttons->addStretch();
  buttons->addWidget(settings_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(filter_);
  layout->addWidget(table_);
  layout->addWidget(summary_);
  layout->addWidget(status_);
  layout->addLayout(buttons);

  refresh_.setInterval(kRefreshMilliseconds);
  connect(&refresh_, &QTimer::timeout, this, [this] { Refresh(); });
  summaryLater_.setSingleShot(true);
  summaryLater_.setInterval(0);
  connect(&summaryLater_, &QTimer::timeout, this, [this] { ShowSummary(); });
  UpdateButtons();
  ShowSummary();
}

DownloadsWindow::~DownloadsWindow() {
  follower_->WatchEnds(nullptr);
  StopWorkers(true);
}

void DownloadsWindow::SetEndpoint(Aria2Endpoint endpoint) {
  // Answers on their way came from the old daemon: dropped, and asked anew.
  StopWorkers(false);
  rpcAddress_ = endpoint.rpcUrl;
  follower_ = std::make_shared<Aria2Follower>(std::move(endpoint));
  status_->clear();
  Refresh();
}

void DownloadsWindow::ShowOrRaise() {
  show();
  raise();
  activateWindow();
}

// Nobody looks at a hidden window: it asks aria2 nothing until shown again.
void DownloadsWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The first tick comes only after a full interval, so Refresh is also called directly to bring
  // the rows up to date at once.
  refresh_.start();
  Refresh();
}

void DownloadsWindow::hideEvent(QHideEvent* event) {
  // Only new refreshes end here. One already on its way is still taken in, because Refresh checks
  // visibility only before it starts.
  refresh_.stop();
  QWidget::hideEvent(event);
}

// A hand-off still on its way goes on: its row is shown when the window is.
void DownloadsWindow::closeEvent(QCloseEvent* event) {
  StopWorkers(false);
  QWidget::closeEvent(event);
}

// Works in two steps: `work` runs on the new thread and returns a closure, which then runs on the
// window's thread. So `work` may use only what it captured by value, and the widgets and the model
// belong in the closure.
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
      // The window is checked first, as workers_ goes with it. Erasing the key both lets go of the
      // finished thread and tells whether the answer is still wanted: StopWorkers removes the
      // entry, so an answer posted just before the stop finds nothing to erase and is dropped.
      if (self && self->workers_.erase(key) > 0) answer();
    });
  });
  if (!thread) return false;
  // The answer runs on this same thread and so finds the entry, even when the worker finishes
  // before this line.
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
  // The dropped answer would have reset the flag; left true, it would make Refresh return early
  // from then on.
  refreshing_ = false;  // a refresh, if one ran, was stopped
}

// The row appears at once with the "sending" text. Its id ties the later answer to it, wherever
// the row has moved by then.
void DownloadsWindow::Send(const HandoffRecord& record) {
  const std::uint64_t id = model_->Append(FromUtf8(record.fileName), QString::fromUtf8(kSending));
  waitingHandOffs_.push_back({id, record});
  StartHandOffs();
  UpdateSummary();
}

void DownloadsWindow::StartHandOffs() {
  if (handingOff_ || waitingHandOffs_.empty()) return;
  std::vector<HandOff> batch;
  batch.swap(waitingHandOffs_);
  std::vector<std::uint64_t> ids;
  for (const HandOff& handOff : batch) ids.push_back(handOff.id);
  // A failed hand-off is said on its own row; the status line only when
  // aria2 could not be reached at all.
  const auto applyFailures = [this](const std::vector<std::uint64_t>& failed,
                                    const std::vector<QString>& why) {
    model_->Update(failed, [&](DownloadRow& row, std::size_t k) {
      row.handingOff = false;
      row.error = why[k];
      row.cells.stateText = QString::fromUtf8(kNotSent);
      return Model::kStateBits;
    });
  };
  handingOff_ = true;
  const std::shared_ptr<Aria2Follower> follower = follower_;
  const bool started = OffThread(
      [this, follower, batch = std::move(batch), ids, applyFailures]() -> std::function<void()> {
        // Ends are heard from before the hand-off on, or known to be unheard.
        follower->Listen();
        const std::uint64_t epoch = follower->Epoch();
        // One call per record, in turn over the client's kept connection.
        std::vector<Aria2Answer<std::string>> added;
        for (const HandOff& handOff : batch) {
          if (CurrentThreadStopRequested()) break;
          added.push_back(follower->Client().AddUri(handOff.record));
        }
        return [this, ids, added = std::move(added), applyFailures, epoch] {
          handingOff_ = false;
          std::vector<std::uint64_t> sent, failed;
          std::vector<std::string> gids;
          std::vector<QString> why;
          const Aria2Reason* connection = nullptr;
          for (std::size_t i = 0; i < added.size(); ++i) {
            if (added[i].ok()) {
              sent.push_back(ids[i]);
              gids.push_back(*added[i].value);
              continue;
            }
            failed.push_back(ids[i]);
            why.push_back(Aria2FailureLine(added[i], rpcAddress_));
            if (IsConnectionFailure(added[i].failure)) connection = &added[i];
          }
          model_->Update(sent, [&](DownloadRow& row, std::size_t k) {
            notices_.Expect(gids[k], row.cells.name);
            // An end may have been heard before its gid came back.
            if (const auto heard = follower_->HeardEnd(gids[k]))
              notices_.Reported(gids[k], StateOfEnd(*heard));
            row.gid = gids[k];
            row.epoch = epoch;
            row.handingOff = false;
            row.state = Aria2State::waiting;
            row.cells.stateText = QString::fromUtf8(kWaiting);
            return Model::kStateBits;
          });
          applyFailures(failed, why);
          if (connection != nullptr)
            ShowError(*connection);
          else if (!sent.empty())
            status_->clear();
          StartHandOffs();  // what was sent meanwhile
          UpdateButtons();
          UpdateSummary();
          Refresh();
        };
      },
      true);
  // Without a thread the calls never happen: said as aria2's own failures are.
  if (!started) {
    handingOff_ = false;
    applyFailures(ids, std::vector<QString>(ids.size(), NoAria2ThreadLine()));
    ShowError(NoAria2ThreadLine());
    UpdateButtons();
    UpdateSummary();
  }
}

void DownloadsWindow::Refresh() {
  if (refreshing_ || !isVisible()) return;  // one call at a time; the next tick asks again
  // Downloads that ended keep what they last showed; the others are asked.
  std::vector<Aria2Followed> followed;
  std::vector<DownloadAsked> asked;
  for (const DownloadRow& row : model_->Rows()) {
    if (row.gid.empty() || (row.state && IsFinished(*row.state))) continue;
    followed.push_back({row.gid, row.shown.fileName.empty(), row.epoch, row.shown});
    asked.push_back({row.id, row.shown});
  }
  if (followed.empty()) return;
  refreshing_ = true;
  const std::shared_ptr<Aria2Follower> follower = follower_;
  const bool started = OffThread([this, follower, followed = std::move(followed),
                                  asked = std::move(asked)]() -> std::function<void()> {
    const auto answer = follower->Refresh(followed);
    // The rows' new values are worked out here, off the window's thread.
    std::vector<DownloadChange> changes;
    if (answer.ok()) changes = PrepareChanges(asked, *answer.value);
    return [this, why = static_cast<const Aria2Reason&>(answer), ok = answer.ok(),
            changes = std::move(changes)] {
      refreshing_ = false;
      if (ok) {
        status_->clear();
        model_->Apply(changes);
        for (const DownloadChange& change : changes) {
          const int row = model_->IndexOf(change.id);
          if (row >= 0) notices_.Reported(model_->At(row).gid, change.status.state);
        }
        UpdateButtons();
        UpdateSummary();
      } else {
        ShowError(why);
      }
      emit Refreshed();
    };
  });
  if (!started) {
    refreshing_ = false;
    ShowError(NoAria2ThreadLine());
  }
}

void DownloadsWindow::Act(DownloadAction action) {
  std::vector<const DownloadRow*> rows;
  if (action == DownloadAction::clear) {
    for (const DownloadRow& row : model_->Rows()) rows.push_back(&row);
  } else {
    for (const int at : SelectedRows()) rows.push_back(&model_->At(at));
  }
  ActionPlan plan = PlanAction(action, rows);
  model_->Remove(plan.dropNow);
  UpdateButtons();
  UpdateSummary();
  if (plan.calls.empty()) return;

  const std::shared_ptr<Aria2Follower> follower = follower_;
  const bool started =
      OffThread([this, follower, plan = std::move(plan)]() -> std::function<void()> {
        const Aria2Client& client = follower->Client();
        Aria2BatchAnswer answer = client.Batch(plan.calls);
        ForgetRemoved(client, plan.calls, answer);
        return [this, plan, answer = std::move(answer)] { ApplyBatch(plan, answer); };
      });
  if (!started) ShowError(NoAria2ThreadLine());
}

void DownloadsWindow::ApplyBatch(const ActionPlan& plan, const Aria2BatchAnswer& answer) {
  ActionOutcome outcome;
  if (!answer.ok() && IsConnectionFailure(answer.failure))
    ShowError(answer);
  else
    outcome = SortAnswers(plan, answer, [this](const Aria2Reason& why) {
      return Aria2FailureLine(why, rpcAddress_);
    });
  model_->Update(outcome.kept, [&](DownloadRow& row, std::size_t k) {
    row.error = outcome.errors[k];
    return Model::kStateBits;  // its tip
  });
  model_->Remove(outcome.gone);
  UpdateButtons();
  UpdateSummary();
  Refresh();
}

// Maps the view's selection to model rows. The indices hold only until rows are next added or
// removed.
std::vector<int> DownloadsWindow::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
    const int at = shown_->mapToSource(index).row();
    // Called while a row is inserted or removed too, before the rows agree.
    if (at >= 0 && at < model_->rowCount()) rows.push_back(at);
  }
  return rows;
}

// Each button is offered only when a selected row can take it.
void DownloadsWindow::UpdateButtons() {
  bool pausable = false;
  bool resumable = false;
  bool removable = false;
  for (const int at : SelectedRows()) {
    const DownloadRow& row = model_->At(at);
    pausable = pausable || Offered(DownloadAction::pause, row);
    resumable = resumable || Offered(DownloadAction::resume, row);
    removable = removable || Offered(DownloadAction::remove, row);
  }
  pause_->setEnabled(pausable);
  resume_->setEnabled(resumable);
  remove_->setEnabled(removable);
}

void DownloadsWindow::UpdateSummary() {
  if (!summaryLater_.isActive()) summaryLater_.start();
}

void DownloadsWindow::ShowSummary() {
  const DownloadSummary counts = model_->Summarize();
  const QString line = QString::fromUtf8("下载中 %1，等待中 %2，已完成 %3，失败 %4，总速度 %5/s")
                           .arg(counts.active)
                           .arg(counts.waiting)
                           .arg(counts.finished)
                           .arg(counts.failed)
                           .arg(FromUtf8(BinarySizeText(counts.speed)));
  // Set only when it differs, which spares the label needless updates.
  if (summary_->text() != line) summary_->setText(line);
  // This button depends on all rows, not on the selection, so it is set here and not in
  // UpdateButtons.
  clear_->setEnabled(counts.clearable > 0);
}

// A failure a setting can mend says which, as a link that opens the dialog.
void DownloadsWindow::ShowError(const Aria2Reason& why) {
  const QString line = Aria2FailureLine(why, rpcAddress_);
  const QString check = Aria2SettingHint(SettingToCheck(why.failure));
  if (check.isEmpty()) {
    ShowError(line);
    return;
  }
  statusWords_ = line + QString::fromUtf8("：") + check;
  status_->setTextFormat(Qt::RichText);
  status_->setText(line.toHtmlEscaped() + QString::fromUtf8("：<a href=\"settings\">") +
                   check.toHtmlEscaped() + QStringLiteral("</a>"));
}

void DownloadsWindow::ShowError(const QString& line) {
  statusWords_ = line;
  status_->setTextFormat(Qt::PlainText);
  status_->setText(line);
}

int DownloadsWindow::RowCount() const { return shown_->rowCount(); }

QString DownloadsWindow::CellText(int row, int column) const {
  return shown_->index(row, column).data().toString();
}

QString DownloadsWindow::CellTip(int row, int column) const {
  return shown_->index(row, column).data(Qt::ToolTipRole).toString();
}

// Gives -1 for a row that is not shown, which keeps it apart from a download at 0.
int DownloadsWindow::Progress(int row) const {
  const QModelIndex index = shown_->index(row, kProgress);
  return index.isValid() ? index.data().toInt() : -1;
}

QString DownloadsWindow::StatusLine() const {
  return status_->text().isEmpty() ? QString() : statusWords_;
}

QString DownloadsWindow::SummaryLine() const { return summary_->text(); }

// The pointer leads into the model's own rows: use it at once, before rows change. It is null when
// the row is outside what the filter shows.
const DownloadRow* DownloadsWindow::RowShownAt(int row) const {
  const QModelIndex index = shown_->mapToSource(shown_->index(row, 0));
  return index.isValid() ? &model_->At(index.row()) : nullptr;
}

// Empty both for a row that is not shown and for one aria2 has given no gid.
std::string DownloadsWindow::Gid(int row) const {
  const DownloadRow* shown = RowShownAt(row);
  return shown != nullptr ? shown->gid : std::string();
}

}  // namespace tessaly
