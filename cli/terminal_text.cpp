#include "cli/terminal_text.h"

#include <unicode/unistr.h>

#include "handoff/display_text.h"
#include "text/code_pages.h"

namespace tessaly::cli {

std::string GbkToUtf8(const Text& gbk) {
  const std::u16string units = GbkToUnicode(gbk);
  std::string utf8;
  // Lone surrogates become U+FFFD here.
  icu::UnicodeString(false, units.data(), static_cast<int32_t>(units.size())).toUTF8String(utf8);
  return utf8;
}

bool IsValidUtf8(std::string_view bytes) {
  // ICU replaces every ill-formed sequence, so a changed round trip shows one.
  std::string back;
  icu::UnicodeString::fromUTF8(bytes).toUTF8String(back);
  return back == bytes;
}

std::optional<Text> Utf8ToGbk(std::string_view utf8) {
  if (!IsValidUtf8(utf8)) return std::nullopt;
  return Utf8TextToGbk(Text(utf8));
}

std::string ShownInLine(std::string_view input, std::size_t maxBytes) {
  return DisplayText(input, maxBytes);
}

std::string TrimmedLine(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return {};
  return std::string(line.substr(start, line.find_last_not_of(" \t\r") - start + 1));
}

}  // namespace tessaly::cli
