/*
 * Reads the stored settings file, has ReadSettings settle the values, and for aria2 adds the
 * secret from the keyring.
 */
#include "cli/cli_settings.h"

#include "keyring/aria2_secret_keyring.h"

namespace tessaly::cli {

Settings ReadCliSettings(bool forAria2) {
  const StoredSettings stored = ReadStoredSettings(SettingsFilePath());
  SettingOrigins origins;
  Settings settings = ReadSettings(stored, &origins);
  if (!forAria2) return settings;
  const KeyringLookup kept = KeptAria2Secret(stored, origins.aria2Secret);
  // Any other outcome leaves the secret as ReadSettings gave it.
  if (kept.outcome == KeyringOutcome::done) settings.aria2Secret = Text(kept.secret);
  return settings;
}

}  // namespace tessaly::cli
