#include "ui/startup_settings.h"

#include <cstdlib>

namespace tessaly {
namespace {

// The variables of the aria2 daemon's secret and of its address, which may
// carry a user and password of its own.
constexpr const char* kSecretVariables[] = {"TESSALY_ARIA2_SECRET", "TESSALY_ARIA2_RPC"};

}  // namespace

StartupSettings TakeSettings(bool& removed) {
  StartupSettings start;
  start.file = SettingsFilePath();
  const StoredSettings stored = ReadStoredSettings(start.file);
  start.aria2HasSecret = stored.aria2HasSecret;
  start.settings = ReadSettings(stored, &start.origins);
  removed = true;
  for (const char* variable : kSecretVariables) removed = unsetenv(variable) == 0 && removed;
  const KeyringLookup kept = KeptAria2Secret(stored, start.origins.aria2Secret);
  start.keyring = kept.outcome;
  if (kept.outcome == KeyringOutcome::done) start.settings.aria2Secret = Text(kept.secret);
  return start;
}

}  // namespace tessaly
