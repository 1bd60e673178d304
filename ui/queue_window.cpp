#include "ui/queue_window.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "text/platform/clipboard.h"
#include "ui/post_to_window_thread.h"
#include "ui/window_icon.h"

namespace tessaly {

void CopyQueuePlainAddresses(const QueueWalker& walker) {
  const std::string lines = walker.Queue().PlainAddresses();
  SetClipboardUtf8(lines);
}

QueueWindow::QueueWindow(QueueWalker& walker) : QWidget(nullptr), walker_(walker) {
  setWindowTitle(QString::fromUtf8("队列 - Tessaly"));
  setWindowIcon(WindowIcon());
  // Opened beside the main window, which keeps the focus for the codes.
  setAttribute(Qt::WA_ShowWithoutActivating);
  model_ = new QueueModel(walker_, this);
  walker_.SetListener(model_);

  table_ = new QTableView(this);
  table_->setModel(model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setWordWrap(false);
  table_->verticalHeader()->setVisible(false);
  // Fixed row heights and column widths: with a thousand rows the view must
  // not measure every cell.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setColumnWidth(QueueModel::kPage, 240);
  table_->setColumnWidth(QueueModel::kDescription, 160);
  table_->setColumnWidth(QueueModel::kState, 140);

  const auto button = [this](const char* caption, auto act) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, act);
    return b;
  };
  QPushButton* skip = button("跳过", [this] {
    for (const std::size_t row : SelectedRows()) walker_.Skip(row);
  });
  skip->setObjectName(QStringLiteral("skip"));
  QPushButton* retry = button("重试失败的", [this] { walker_.RetryFailed(); });
  retry->setObjectName(QStringLiteral("retryFailed"));
  QPushButton* remove = button("移除", [this] {
    for (const std::size_t row : SelectedRows()) walker_.Remove(row);
  });
  remove->setObjectName(QStringLiteral("remove"));
  QPushButton* copy = button("复制全部普通地址", [this] { CopyPlainAddresses(); });
  copy->setObjectName(QStringLiteral("copyPlain"));
  QPushButton* save = button("保存为 aria2 输入文件…", [this] { AskWhereToSave(); });
  save->setObjectName(QStringLiteral("saveInputFile"));

  sendBox_ = new QCheckBox(QString::fromUtf8("每个文件获取到地址后立即发送到 aria2"), this);
  sendBox_->setObjectName(QStringLiteral("sendAsResolved"));
  sendBox_->setChecked(walker_.SendAsResolved());
  connect(sendBox_, &QCheckBox::toggled, this, [this](bool on) { walker_.SetSendAsResolved(on); });

  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {skip, retry, remove, copy, save}) buttons->addWidget(b);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  layout->addLayout(buttons);
  layout->addWidget(sendBox_);
  resize(760, 360);

  auto* copyAll = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), this);
  connect(copyAll, &QShortcut::activated, this, [this] { CopyPlainAddresses(); });
}

QueueWindow::~QueueWindow() {
  for (const ThreadHandle& thread : saving_) StopThread(thread);
}

void QueueWindow::ShowOrRaise() {
  show();
  raise();
}

std::vector<std::size_t> QueueWindow::SelectedRows() const {
  std::set<std::size_t, std::greater<>> rows;
  for (const QModelIndex& index : table_->selectionModel()->selectedRows())
    rows.insert(static_cast<std::size_t>(index.row()));
  return {rows.begin(), rows.end()};
}

void QueueWindow::CopyPlainAddresses() { CopyQueuePlainAddresses(walker_); }

void QueueWindow::SaveInputFile(const std::string& path,
                                std::function<void(const Aria2InputSave&)> done) {
  WindowThreadInbox* inbox = &ApplicationInbox();
  QPointer<QueueWindow> window(this);
  ThreadHandle thread =
      StartThread([path, records = walker_.Queue().ResolvedRecords(), inbox, window, done] {
        Aria2InputSave save = SaveAria2InputFile(path, records);
        if (CurrentThreadStopRequested()) return;
        inbox->Post([save = std::move(save), window, done] {
          if (window && done) done(save);
        });
      });
  if (!thread) {
    Aria2InputSave failed;
    failed.error = "cannot start writing the aria2 input file";
    inbox->Post([failed, window, done] {
      if (window && done) done(failed);
    });
    return;
  }
  saving_.push_back(std::move(thread));
}

void QueueWindow::AskWhereToSave() {
  const QString path = QFileDialog::getSaveFileName(
      this, QString::fromUtf8("保存为 aria2 输入文件"), QStringLiteral("tessaly-aria2.txt"));
  if (path.isEmpty()) return;
  SaveInputFile(path.toStdString(), [this](const Aria2InputSave& save) {
    QString words = QString::fromStdString(save.error);
    if (save.error.empty() && !save.leftOut.empty()) {
      words = QString::fromUtf8("这些文件没有写入（下载地址的转向不能带上会话）：");
      for (const std::string& line : save.leftOut) words += "\n" + QString::fromStdString(line);
    }
    if (!words.isEmpty()) QMessageBox::warning(this, windowTitle(), words);
  });
}

}  // namespace tessaly
