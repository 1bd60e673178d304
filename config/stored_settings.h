#pragma once
// The settings a user stored through the window's 设置 dialog, in
// $XDG_CONFIG_HOME/tessaly/tessaly.conf (QSettings' INI format). The window
// writes it; both front ends read it. The aria2 secret is never in it: the
// file says only whether the daemon has one, which the keyring then holds.

#include <optional>
#include <string>

namespace tessaly {

// The file's keys, named once for its writer and its reader.
namespace setting_keys {
inline constexpr const char* kAria2Rpc = "aria2/rpc";
inline constexpr const char* kAria2HasSecret = "aria2/hasSecret";
inline constexpr const char* kDownloadDir = "aria2/downloadDir";
inline constexpr const char* kSendAsResolved = "aria2/sendAsResolved";
inline constexpr const char* kWatchClipboard = "window/watchClipboard";
}  // namespace setting_keys

struct StoredSettings {
  std::optional<std::string> aria2Rpc;  // UTF-8, as the file holds them
  std::optional<std::string> downloadDir;
  std::optional<bool> sendAsResolved;
  std::optional<bool> watchClipboard;
  bool aria2HasSecret = false;  // the daemon wants a secret: look in the keyring
  // The secret, where the keyring gave it; never read from the file.
  std::optional<std::string> aria2Secret;
};

// $XDG_CONFIG_HOME/tessaly/tessaly.conf (~/.config when that is unset or
// not absolute); empty when neither that nor $HOME is known.
std::string SettingsFilePath();

// The file's settings; none for a missing, unreadable or oversized file, and
// none of a value that is not of its kind (a boolean other than true/false).
StoredSettings ReadStoredSettings(const std::string& path);
// The same from the file's text.
StoredSettings StoredSettingsFromText(std::string_view text);

}  // namespace tessaly
