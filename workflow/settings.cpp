#include "workflow/settings.h"

#include <cstdlib>
#include <string_view>

namespace tessaly {
namespace {

struct Setting {
  Text Settings::*field;
  const char* variable;
  const char* fallback;
};

// The defaults point at the local demo service on its default port.
constexpr Setting kSettings[] = {
    {&Settings::serviceHost, "TESSALY_SERVICE_HOST", "127.0.0.1:8765"},
    {&Settings::homePage, "TESSALY_HOME_PAGE", "http://127.0.0.1:8765/tessaly"},
    {&Settings::sponsorPage, "TESSALY_SPONSOR_PAGE", "http://127.0.0.1:8765/sponsor"},
    {&Settings::aria2Rpc, "TESSALY_ARIA2_RPC", "http://127.0.0.1:6800/jsonrpc"},
    {&Settings::aria2Secret, "TESSALY_ARIA2_SECRET", ""},
    {&Settings::downloadDir, "TESSALY_DOWNLOAD_DIR", ""},
};

}  // namespace

Settings DefaultSettings() {
  Settings settings;
  for (const Setting& setting : kSettings) settings.*setting.field = Text(setting.fallback);
  return settings;
}

Settings ReadSettings() {
  Settings settings = DefaultSettings();
  for (const Setting& setting : kSettings) {
    const char* value = std::getenv(setting.variable);
    if (value != nullptr && *value != '\0') settings.*setting.field = Text(value);
  }
  const char* send = std::getenv("TESSALY_SEND_AS_RESOLVED");
  const char* rpc = std::getenv("TESSALY_ARIA2_RPC");
  settings.sendAsResolved = send != nullptr && *send != '\0'
                                ? std::string_view(send) != "0"
                                : rpc != nullptr && *rpc != '\0';
  const char* watch = std::getenv("TESSALY_WATCH_CLIPBOARD");
  settings.watchClipboard = watch != nullptr && std::string_view(watch) == "1";
  return settings;
}

}  // namespace tessaly
