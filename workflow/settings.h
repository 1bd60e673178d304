#pragma once
// The settings the system leaves open, in one table. Each has a compiled
// default that an environment variable overrides; they are read once at
// start-up and handed to whoever needs them, never looked up from a step.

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
  // Its RPC secret; empty when it has none. Never shown and never logged. TESSALY_ARIA2_SECRET.
  Text aria2Secret;
  // Where aria2 saves files; empty leaves aria2's own folder. TESSALY_DOWNLOAD_DIR.
  Text downloadDir;
  // A queue hands each file to aria2 as soon as it resolves. TESSALY_SEND_AS_RESOLVED
  // ("0" off, anything else on); without it, on exactly when TESSALY_ARIA2_RPC is set.
  bool sendAsResolved = false;
  // Addresses copied to the clipboard are taken. TESSALY_WATCH_CLIPBOARD: 1 turns it on.
  bool watchClipboard = false;
};

// The compiled defaults, each replaced by its variable when that is set and not empty.
Settings ReadSettings();
// The compiled defaults alone.
Settings DefaultSettings();

}  // namespace tessaly
