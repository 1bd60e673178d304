#pragma once
// The 设置 dialog: the aria2 RPC address and secret, the download folder,
// sending each file to aria2 as it resolves, and watching the clipboard.
// A setting an environment variable decided is shown fixed for this run.
// The dialog only edits values; SettingsKeeper applies and stores them.

#include <QDialog>
#include <string>

#include "workflow/settings.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tessaly {

// What the dialog edits, as UTF-8.
struct SettingsChoice {
  std::string aria2Rpc;
  std::string aria2Secret;
  std::string downloadDir;
  bool sendAsResolved = false;
  bool watchClipboard = false;
};

class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // `note`, when not empty, says above the fields why the dialog opened.
  SettingsDialog(const SettingsChoice& current, const SettingOrigins& origins, const QString& note,
                 QWidget* parent);

  SettingsChoice Choice() const;
  // Below the fields: what became of the last values stored (the keyring's answer).
  void SetStoredNote(const QString& note);

 private:
  void ChooseFolder();

  QLineEdit* rpc_;
  QLineEdit* secret_;
  QLineEdit* folder_;
  QCheckBox* sendAsResolved_;
  QCheckBox* watchClipboard_;
};

// The object names the dialog's controls have, for tests and screen readers.
namespace settings_controls {
inline constexpr const char* kRpcBox = "aria2RpcBox";
inline constexpr const char* kSecretBox = "aria2SecretBox";
inline constexpr const char* kFolderBox = "downloadDirBox";
inline constexpr const char* kChooseFolderButton = "chooseFolderButton";
inline constexpr const char* kSendAsResolvedBox = "sendAsResolvedBox";
inline constexpr const char* kWatchClipboardBox = "watchClipboardBox";
inline constexpr const char* kNoteLabel = "settingsNote";
}  // namespace settings_controls

}  // namespace tessaly
