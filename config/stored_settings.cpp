#include "config/stored_settings.h"

#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>

#include "config/ini_reader.h"
#include "text/config_home.h"

namespace tessaly {
namespace {

std::optional<bool> BooleanOf(const std::map<std::string, std::string>& values, const char* key) {
  const auto found = values.find(key);
  if (found == values.end()) return std::nullopt;
  if (found->second == "true") return true;
  if (found->second == "false") return false;
  return std::nullopt;
}

std::optional<std::string> TextOf(const std::map<std::string, std::string>& values,
                                  const char* key) {
  const auto found = values.find(key);
  if (found == values.end()) return std::nullopt;
  return found->second;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::string SettingsFilePath() {
  const std::string home = ConfigHome();
  return home.empty() ? std::string() : home + "/tessaly/tessaly.conf";
}

StoredSettings StoredSettingsFromText(std::string_view text) {
  const std::map<std::string, std::string> values = ReadIni(text);
  StoredSettings stored;
  stored.aria2Rpc = TextOf(values, setting_keys::kAria2Rpc);
  stored.downloadDir = TextOf(values, setting_keys::kDownloadDir);
  stored.sendAsResolved = BooleanOf(values, setting_keys::kSendAsResolved);
  stored.watchClipboard = BooleanOf(values, setting_keys::kWatchClipboard);
  stored.aria2HasSecret = BooleanOf(values, setting_keys::kAria2HasSecret).value_or(false);
  return stored;
}

StoredSettings ReadStoredSettings(const std::string& path) {
  if (path.empty()) return {};
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rbe"));
  if (!file) return {};
  // One byte more than the longest file tells an oversized one apart.
  std::string text(kLongestIniFile + 1, '\0');
  const std::size_t read = std::fread(text.data(), 1, text.size(), file.get());
  if (std::ferror(file.get()) || read > kLongestIniFile) return {};
  text.resize(read);
  return StoredSettingsFromText(text);
}

}  // namespace tessaly
