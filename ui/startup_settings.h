#pragma once
// The settings as the window's program takes them at start-up.

#include <string>

#include "keyring/aria2_secret_keyring.h"
#include "workflow/settings.h"

namespace tessaly {

struct StartupSettings {
  Settings settings;
  SettingOrigins origins;       // which ones the environment decided
  std::string file;             // where the 设置 dialog stores them; empty when nowhere
  bool aria2HasSecret = false;  // the file says the daemon has a secret
  // The keyring's answer, when it was asked for that secret.
  KeyringOutcome keyring = KeyringOutcome::absent;
};

// Reads the settings (the stored file, then the environment over it), then
// takes the aria2 daemon's secret and its address (which may hold a
// password) out of the process's environment: the settings hold it from now
// on, and no child the window starts (the browser through xdg-open, whatever
// that starts) inherits it. Only then is the keyring asked for a secret the
// environment did not give, since its client starts threads of its own. Call
// it before any thread starts, since the environment must not change while
// another thread may read it. False in `removed` when they could not be taken
// out.
StartupSettings TakeSettings(bool& removed);

}  // namespace tessaly
