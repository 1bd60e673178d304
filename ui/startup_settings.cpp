#include "ui/startup_settings.h"

#include <cstdlib>

namespace tessaly {
namespace {

// The variables of the aria2 daemon's secret and of its address, which may
// carry a user and password of its own.
constexpr const char* kSecretVariables[] = {"TESSALY_ARIA2_SECRET", "TESSALY_ARIA2_RPC"};

}  // namespace

Settings TakeSettings(bool& removed) {
  Settings settings = ReadSettings();
  removed = true;
  for (const char* variable : kSecretVariables) removed = unsetenv(variable) == 0 && removed;
  return settings;
}

}  // namespace tessaly
