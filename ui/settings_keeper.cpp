#include "ui/settings_keeper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QSettings>
#include <QWidget>

#include <filesystem>
#include <system_error>

#include "keyring/aria2_secret_keyring.h"
#include "ui/post_to_window_thread.h"
#include "ui/utf8_text.h"
#include "web/thread.h"

namespace tessaly {
namespace {

SettingsChoice ChoiceOf(const Settings& settings) {
  return {settings.aria2Rpc.str(), settings.aria2Secret.str(), settings.downloadDir.str(),
          settings.sendAsResolved, settings.watchClipboard};
}

QString KeyringNote(KeyringOutcome outcome, bool cleared) {
  if (outcome == KeyringOutcome::unavailable)
    return QString::fromUtf8("没有可用的密钥环：aria2 密钥只用于这次运行，没有保存");
  return cleared ? QString::fromUtf8("aria2 密钥已从密钥环中删除")
                 : QString::fromUtf8("aria2 密钥已保存在密钥环中");
}

// The file and its folder for their owner alone, before anything is written:
// the aria2 address may carry a user and password (http://USER:PASS@HOST/),
// and QSettings replaces the file with one of the old file's mode.
bool MadeOwnersOnly(const std::string& file) {
  const std::string folder = file.substr(0, file.rfind('/'));
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  if (made) return false;
  if (::chmod(folder.c_str(), S_IRWXU) != 0) return false;
  const int fd =
      ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (fd < 0) return false;
  const bool owners = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  return ::close(fd) == 0 && owners;
}

}  // namespace

SettingsKeeper::SettingsKeeper(StartupSettings start) : start_(std::move(start)) {}

SettingsKeeper::~SettingsKeeper() { delete dialog_.data(); }

void SettingsKeeper::Open(QWidget* parent) { OpenWith(parent, {}); }

void SettingsKeeper::BeforeAria2(QWidget* parent, std::function<void()> then) {
  const bool ask = start_.aria2HasSecret && !start_.origins.aria2Secret &&
                   start_.settings.aria2Secret.empty() && !askedForSecret_;
  if (!ask && !dialog_) {
    then();
    return;
  }
  // A dialog already open decides first: the hand-off waits for it.
  afterDialog_.push_back(std::move(then));
  if (dialog_) return;
  askedForSecret_ = true;
  const QString why =
      start_.keyring == KeyringOutcome::unavailable
          ? QString::fromUtf8("aria2 需要密钥，而没有可用的密钥环：请输入密钥，它只用于这次运行")
          : QString::fromUtf8("aria2 需要密钥，而密钥环里没有：请输入密钥");
  OpenWith(parent, why);
}

void SettingsKeeper::OpenWith(QWidget* parent, const QString& note) {
  if (dialog_) {
    dialog_->raise();
    dialog_->activateWindow();
    return;
  }
  dialog_ = new SettingsDialog(ChoiceOf(start_.settings), start_.origins, note, parent);
  dialog_->setAttribute(Qt::WA_DeleteOnClose);
  dialog_->SetStoredNote(storedNote_);
  connect(dialog_, &QDialog::finished, this,
          [this](int result) { Finished(result == QDialog::Accepted); });
  // Not exec(): no loop of its own inside the window's.
  dialog_->open();
}

void SettingsKeeper::Finished(bool accepted) {
  if (accepted && dialog_) {
    const SettingsChoice choice = dialog_->Choice();
    Settings& now = start_.settings;
    const SettingOrigins& fixed = start_.origins;
    const bool secretChanged = !fixed.aria2Secret && choice.aria2Secret != now.aria2Secret.str();
    // An emptied address is the compiled default again, as at the next start.
    if (!fixed.aria2Rpc)
      now.aria2Rpc = choice.aria2Rpc.empty() ? DefaultSettings().aria2Rpc : Text(choice.aria2Rpc);
    if (!fixed.aria2Secret) now.aria2Secret = Text(choice.aria2Secret);
    if (!fixed.downloadDir) now.downloadDir = Text(choice.downloadDir);
    if (!fixed.sendAsResolved) now.sendAsResolved = choice.sendAsResolved;
    if (!fixed.watchClipboard) now.watchClipboard = choice.watchClipboard;
    if (!fixed.aria2Secret) start_.aria2HasSecret = !choice.aria2Secret.empty();
    fileWritten_ = WriteFile(choice, start_.aria2HasSecret);
    if (apply_) apply_(now);
    if (secretChanged) waitingSecret_ = choice.aria2Secret;
    StoreWaitingSecret();
  }
  std::vector<std::function<void()>> then;
  then.swap(afterDialog_);
  for (const auto& run : then) run();
}

bool SettingsKeeper::WriteFile(const SettingsChoice& choice, bool hasSecret) const {
  if (start_.file.empty() || !MadeOwnersOnly(start_.file)) return false;
  QSettings file(QString::fromStdString(start_.file), QSettings::IniFormat);
  const SettingOrigins& fixed = start_.origins;
  // What the environment decided is not what the user chose: the stored
  // value stays as it was.
  const auto put = [&](bool fromEnvironment, const char* key, const QVariant& value) {
    if (!fromEnvironment) file.setValue(QLatin1String(key), value);
  };
  put(fixed.aria2Rpc, setting_keys::kAria2Rpc, FromUtf8(choice.aria2Rpc));
  put(fixed.downloadDir, setting_keys::kDownloadDir, FromUtf8(choice.downloadDir));
  put(fixed.sendAsResolved, setting_keys::kSendAsResolved, choice.sendAsResolved);
  put(fixed.watchClipboard, setting_keys::kWatchClipboard, choice.watchClipboard);
  put(fixed.aria2Secret, setting_keys::kAria2HasSecret, hasSecret);
  file.sync();
  return file.status() == QSettings::NoError;
}

void SettingsKeeper::StoreWaitingSecret() {
  if (storing_) return;
  if (!waitingSecret_) {
    SayStored({});
    return;
  }
  const std::string secret = std::move(*waitingSecret_);
  waitingSecret_.reset();
  storing_ = true;
  QPointer<SettingsKeeper> self(this);
  WindowThreadInbox* inbox = &ApplicationInbox();
  // A keyring that never answers must not hold the window up.
  const ThreadHandle thread = StartThread([self, inbox, secret] {
    const KeyringOutcome outcome = secret.empty() ? ClearAria2Secret() : StoreAria2Secret(secret);
    inbox->Post([self, outcome, cleared = secret.empty()] {
      if (!self) return;
      self->storing_ = false;
      if (outcome != KeyringOutcome::done) self->start_.keyring = KeyringOutcome::unavailable;
      if (self->waitingSecret_) {
        self->StoreWaitingSecret();
        return;
      }
      self->SayStored(KeyringNote(outcome, cleared));
    });
  });
  if (!thread) {
    storing_ = false;
    SayStored(KeyringNote(KeyringOutcome::unavailable, false));
  }
}

void SettingsKeeper::SayStored(const QString& keyringNote) {
  QString note = keyringNote;
  if (!fileWritten_) {
    const QString place = start_.file.empty()
                              ? QString::fromUtf8("（没有 HOME 或 XDG_CONFIG_HOME）")
                              : QString::fromStdString(start_.file);
    note = QString::fromUtf8("设置没能保存到 %1，只用于这次运行").arg(place) +
           (note.isEmpty() ? QString() : QStringLiteral("\n") + note);
  }
  storedNote_ = note;
  emit Stored();
}

}  // namespace tessaly
