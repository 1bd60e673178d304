#include "ui/settings_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/utf8_text.h"

namespace tessaly {
namespace {

using namespace settings_controls;

// A setting the environment decided keeps its value for this run: said, and
// not editable, so nobody edits a value the next start would not take.
void FixedByVariable(QWidget* control, bool fixed, const char* variable) {
  if (!fixed) return;
  control->setEnabled(false);
  control->setToolTip(QString::fromUtf8("由环境变量 %1 决定").arg(QLatin1String(variable)));
}

QLabel* NoteLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

}  // namespace

SettingsDialog::SettingsDialog(const SettingsChoice& current, const SettingOrigins& origins,
                               const QString& note, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("设置 - Tessaly"));
  setObjectName(QStringLiteral("settingsDialog"));

  rpc_ = new QLineEdit(FromUtf8(current.aria2Rpc), this);
  rpc_->setObjectName(QLatin1String(kRpcBox));
  rpc_->setPlaceholderText(QStringLiteral("http://127.0.0.1:6800/jsonrpc"));
  FixedByVariable(rpc_, origins.aria2Rpc, "TESSALY_ARIA2_RPC");

  secret_ = new QLineEdit(this);
  secret_->setObjectName(QLatin1String(kSecretBox));
  secret_->setEchoMode(QLineEdit::Password);
  // A secret from the environment is never shown, not even as dots.
  if (!origins.aria2Secret) secret_->setText(FromUtf8(current.aria2Secret));
  FixedByVariable(secret_, origins.aria2Secret, "TESSALY_ARIA2_SECRET");

  folder_ = new QLineEdit(FromUtf8(current.downloadDir), this);
  folder_->setObjectName(QLatin1String(kFolderBox));
  folder_->setPlaceholderText(QString::fromUtf8("aria2 自己的下载目录"));
  auto* choose = new QPushButton(QString::fromUtf8("选择…"), this);
  choose->setObjectName(QLatin1String(kChooseFolderButton));
  choose->setAutoDefault(false);
  connect(choose, &QPushButton::clicked, this, [this] { ChooseFolder(); });
  FixedByVariable(folder_, origins.downloadDir, "TESSALY_DOWNLOAD_DIR");
  FixedByVariable(choose, origins.downloadDir, "TESSALY_DOWNLOAD_DIR");
  auto* folderRow = new QHBoxLayout();
  folderRow->addWidget(folder_);
  folderRow->addWidget(choose);

  sendAsResolved_ = new QCheckBox(QString::fromUtf8("每个文件解析出来就发送到 aria2"), this);
  sendAsResolved_->setObjectName(QLatin1String(kSendAsResolvedBox));
  sendAsResolved_->setChecked(current.sendAsResolved);
  FixedByVariable(sendAsResolved_, origins.sendAsResolved, "TESSALY_SEND_AS_RESOLVED");
  watchClipboard_ = new QCheckBox(QString::fromUtf8("监视剪贴板中的下载地址"), this);
  watchClipboard_->setObjectName(QLatin1String(kWatchClipboardBox));
  watchClipboard_->setChecked(current.watchClipboard);
  FixedByVariable(watchClipboard_, origins.watchClipboard, "TESSALY_WATCH_CLIPBOARD");

  auto* form = new QFormLayout();
  form->addRow(QString::fromUtf8("aria2 RPC 地址"), rpc_);
  form->addRow(QString::fromUtf8("aria2 密钥"), secret_);
  form->addRow(QString::fromUtf8("下载目录"), folderRow);
  form->addRow(sendAsResolved_);
  form->addRow(watchClipboard_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("取消"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  QLabel* why = NoteLabel(this, "settingsWhy");
  why->setText(note);
  why->setVisible(!note.isEmpty());
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(why);
  layout->addLayout(form);
  layout->addWidget(NoteLabel(this, kNoteLabel));
  layout->addWidget(buttons);
  if (!note.isEmpty() && secret_->isEnabled()) secret_->setFocus(Qt::OtherFocusReason);
}

SettingsChoice SettingsDialog::Choice() const {
  return {rpc_->text().trimmed().toStdString(), secret_->text().toStdString(),
          folder_->text().trimmed().toStdString(), sendAsResolved_->isChecked(),
          watchClipboard_->isChecked()};
}

void SettingsDialog::SetStoredNote(const QString& note) {
  if (auto* label = findChild<QLabel*>(QLatin1String(kNoteLabel))) label->setText(note);
}

// Not the static chooser: that runs a loop of its own inside this one.
void SettingsDialog::ChooseFolder() {
  auto* chooser = new QFileDialog(this, QString::fromUtf8("选择下载目录"), folder_->text());
  chooser->setFileMode(QFileDialog::Directory);
  chooser->setOption(QFileDialog::ShowDirsOnly);
  chooser->setAttribute(Qt::WA_DeleteOnClose);
  connect(chooser, &QFileDialog::fileSelected, this,
          [this](const QString& folder) { folder_->setText(folder); });
  chooser->open();
}

}  // namespace tessaly
