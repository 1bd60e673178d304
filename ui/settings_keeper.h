#pragma once
// The window's settings while it runs: the 设置 dialog opened on demand,
// its values applied to the running window where that is cheap (the next
// hand-off's aria2 address, secret and folder) and stored for the next start:
// the file through QSettings, the secret in the keyring off the window's
// thread. Where no keyring runs, the secret lives for this run only and is
// asked for once, at the first hand-off, when the stored settings say the
// daemon has one.

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/settings_dialog.h"
#include "ui/startup_settings.h"

class QWidget;

namespace tessaly {

class SettingsKeeper : public QObject {
  Q_OBJECT

 public:
  explicit SettingsKeeper(StartupSettings start);
  ~SettingsKeeper() override;

  const Settings& Current() const { return start_.settings; }
  // Called on the window's thread with the new settings whenever the dialog changed them.
  void SetApplier(std::function<void(const Settings&)> apply) { apply_ = std::move(apply); }

  // Opens the dialog over `parent`, or raises the one open.
  void Open(QWidget* parent);
  // Runs `then` at once, or once the dialog asked for the secret the keyring
  // could not give (the first time this run).
  void BeforeAria2(QWidget* parent, std::function<void()> then);

  // What became of the last values stored, shown when the dialog opens next.
  const QString& StoredNote() const { return storedNote_; }
  // The dialog open now, if any (for tests).
  SettingsDialog* Dialog() const { return dialog_; }

 signals:
  // The dialog's values were applied, written to the file, and the keyring answered.
  void Stored();

 private:
  void OpenWith(QWidget* parent, const QString& note);
  void Finished(bool accepted);
  // Writes the file; false when it could not be written.
  bool WriteFile(const SettingsChoice& choice, bool hasSecret) const;
  // Stores the waiting secret, unless a call is at it; Stored() once none waits.
  void StoreWaitingSecret();
  void SayStored(const QString& keyringNote);

  StartupSettings start_;
  std::function<void(const Settings&)> apply_;
  QPointer<SettingsDialog> dialog_;
  std::vector<std::function<void()>> afterDialog_;
  bool askedForSecret_ = false;
  // One keyring call at a time, in order: the latest secret waits its turn.
  bool storing_ = false;
  std::optional<std::string> waitingSecret_;
  bool fileWritten_ = true;
  QString storedNote_;
};

}  // namespace tessaly
