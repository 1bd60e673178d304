// Reading the settings file always ends, within the file, and gives only
// well-formed UTF-8 values, whatever bytes it holds.
#include <string_view>

#include "config/ini_reader.h"
#include "config/stored_settings.h"
#include "fuzz/fuzz_input.h"
#include "text/utf8.h"

using namespace tessaly;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& [key, value] : ReadIni(text)) {
    fuzz::Require(IsValidUtf8(value));
    fuzz::Require(key.size() + value.size() <= size);
  }
  const StoredSettings stored = StoredSettingsFromText(text);
  fuzz::Require(!stored.aria2Secret.has_value());
  return 0;
}
