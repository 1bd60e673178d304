#include "workflow/settings.h"

#include <cstdlib>
#include <optional>
#include <string_view>

namespace tessaly {
namespace {

struct Setting {
  Text Settings::*field;
  const char* variable;
  const char* fallback;
  std::optional<std::string> StoredSettings::*stored;
  bool SettingOrigins::*origin;
};

// The defaults point at the local demo service on its default port.
constexpr Setting kSettings[] = {
    {&Settings::serviceHost, "TESSALY_SERVICE_HOST", "127.0.0.1:8765", nullptr, nullptr},
    {&Settings::homePage, "TESSALY_HOME_PAGE", "http://127.0.0.1:8765/tessaly", nullptr, nullptr},
    {&Settings::sponsorPage, "TESSALY_SPONSOR_PAGE", "http://127.0.0.1:8765/sponsor", nullptr,
     nullptr},
    {&Settings::aria2Rpc, "TESSALY_ARIA2_RPC", "http://127.0.0.1:6800/jsonrpc",
     &StoredSettings::aria2Rpc, &SettingOrigins::aria2Rpc},
    {&Settings::aria2Secret, "TESSALY_ARIA2_SECRET", "", &StoredSettings::aria2Secret,
     &SettingOrigins::aria2Secret},
    {&Settings::downloadDir, "TESSALY_DOWNLOAD_DIR", "", &StoredSettings::downloadDir,
     &SettingOrigins::downloadDir},
};

struct Switch {
  bool Settings::*field;
  const char* variable;
  std::optional<bool> StoredSettings::*stored;
  bool SettingOrigins::*origin;
};

constexpr Switch kSwitches[] = {
    {&Settings::sendAsResolved, "TESSALY_SEND_AS_RESOLVED", &StoredSettings::sendAsResolved,
     &SettingOrigins::sendAsResolved},
    {&Settings::watchClipboard, "TESSALY_WATCH_CLIPBOARD", &StoredSettings::watchClipboard,
     &SettingOrigins::watchClipboard},
};

const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

Settings DefaultSettings() {
  Settings settings;
  for (const Setting& setting : kSettings) settings.*setting.field = Text(setting.fallback);
  return settings;
}

Settings ReadSettings(const StoredSettings& stored, SettingOrigins* origins) {
  SettingOrigins from;
  Settings settings = DefaultSettings();
  for (const Setting& setting : kSettings) {
    if (setting.stored != nullptr && (stored.*setting.stored) && !(stored.*setting.stored)->empty())
      settings.*setting.field = Text(*(stored.*setting.stored));
    if (const char* value = Variable(setting.variable)) {
      settings.*setting.field = Text(value);
      if (setting.origin != nullptr) from.*setting.origin = true;
    }
  }
  // Sending as each file resolves is for those who named a daemon.
  settings.sendAsResolved =
      from.aria2Rpc || (stored.aria2Rpc.has_value() && !stored.aria2Rpc->empty());
  for (const Switch& setting : kSwitches) {
    if (stored.*setting.stored) settings.*setting.field = *(stored.*setting.stored);
    if (const char* value = Variable(setting.variable)) {
      settings.*setting.field = std::string_view(value) == "1";
      from.*setting.origin = true;
    }
  }
  if (origins != nullptr) *origins = from;
  return settings;
}

Settings ReadSettings() { return ReadSettings(StoredSettings{}); }

}  // namespace tessaly
