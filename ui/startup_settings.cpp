#include "ui/startup_settings.h"

#include <cstdlib>

namespace tessaly {
namespace {

// The variable the aria2 secret setting is read from.
constexpr const char* kSecretVariable = "TESSALY_ARIA2_SECRET";

}  // namespace

Settings TakeSettings(bool& removed) {
  Settings settings = ReadSettings();
  removed = unsetenv(kSecretVariable) == 0;
  return settings;
}

}  // namespace tessaly
