#pragma once
// The aria2 daemon's RPC secret in the desktop's keyring, through the Secret
// Service (libsecret; no Qt, so the command line reads it too). Every call is
// bounded: a Secret Service that is activatable but never answers, or a
// locked keyring waiting on a prompt nobody sees, costs at most the bound.

#include <chrono>
#include <string>

#include "config/stored_settings.h"

namespace tessaly {

enum class KeyringOutcome {
  done,         // looked up (found), stored or cleared
  absent,       // the keyring answered, and holds no secret of ours
  unavailable,  // no session bus, no Secret Service, an error or no answer in time
};

struct KeyringLookup {
  KeyringOutcome outcome = KeyringOutcome::unavailable;
  std::string secret;  // when done
};

inline constexpr std::chrono::milliseconds kKeyringBound{3000};

// Whether a session bus can be reached at all without starting one: a
// keyring call without one would have GLib launch a bus of its own.
bool SessionBusKnown();

// Each may run on any thread; each runs its own GLib main context.
KeyringLookup LookUpAria2Secret(std::chrono::milliseconds bound = kKeyringBound);
KeyringOutcome StoreAria2Secret(const std::string& secret,
                                std::chrono::milliseconds bound = kKeyringBound);
// `done` also when there was nothing to clear.
KeyringOutcome ClearAria2Secret(std::chrono::milliseconds bound = kKeyringBound);

// The secret the stored settings say the daemon has, unless the environment
// gives it (`fromEnvironment`): then, and when they say it has none, the
// keyring is not asked and the outcome is `absent`.
KeyringLookup KeptAria2Secret(const StoredSettings& stored, bool fromEnvironment);

}  // namespace tessaly
