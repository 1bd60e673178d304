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
};

// The compiled defaults, each replaced by its variable when that is set and not empty.
Settings ReadSettings();
// The compiled defaults alone.
Settings DefaultSettings();

}  // namespace tessaly
