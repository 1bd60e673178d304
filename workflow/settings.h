#pragma once
// The settings the system leaves open, in one table. Each has a compiled
// default, which a value stored through the 设置 dialog replaces, which an
// environment variable overrides in turn; they are read once at start-up and
// handed to whoever needs them, never looked up from a step.

#include "config/stored_settings.h"
#include "text/types.h"

namespace tessaly {

struct Settings {
  // Host (and port, when not 80) of the file-hosting service. TESSALY_SERVICE_HOST.
  Text serviceHost;
  // Address the "检查更新" label opens. TESSALY_HOME_PAGE.
  Text homePage;
  // Address opened on exit when the user leaves "支持作者" ticked. TESSALY_SPONSOR_PAGE.
  Text sponsorPage;
  // The aria2 daemon's JSON-RPC address, to which resolved files are handed. TESSALY_ARIA2_RPC.
  Text aria2Rpc;
  // Its RPC secret; empty when it has none. Never shown and never logged. TESSALY_ARIA2_SECRET;
  // stored in the keyring, never in the file.
  Text aria2Secret;
  // Where aria2 saves files; empty leaves aria2's own folder. TESSALY_DOWNLOAD_DIR.
  Text downloadDir;
  // Each file goes to aria2 as soon as it resolves. TESSALY_SEND_AS_RESOLVED (1 or 0); on by
  // default exactly when an aria2 RPC address was set (stored or in the environment).
  bool sendAsResolved = false;
  // Addresses copied to the clipboard are taken. TESSALY_WATCH_CLIPBOARD: 1 turns it on.
  bool watchClipboard = false;
};

// Which of the dialog's settings an environment variable decided: the
// dialog shows them as fixed for this run.
struct SettingOrigins {
  bool aria2Rpc = false;
  bool aria2Secret = false;
  bool downloadDir = false;
  bool sendAsResolved = false;
  bool watchClipboard = false;
};

// The compiled defaults, each replaced by its stored value, then by its
// variable when that is set and not empty.
Settings ReadSettings(const StoredSettings& stored, SettingOrigins* origins = nullptr);
// The same with nothing stored.
Settings ReadSettings();
// The compiled defaults alone.
Settings DefaultSettings();

}  // namespace tessaly
