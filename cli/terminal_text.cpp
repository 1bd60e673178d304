/*
 * Thin helpers between raw terminal bytes and the text the program handles; the conversion is
 * refused for invalid UTF-8 before any byte is converted.
 */
#include "cli/terminal_text.h"

#include "handoff/display_text.h"
#include "text/code_pages.h"
#include "text/utf8.h"

namespace tessaly::cli {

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
  // For "  ab\r" the start is 2 and the last kept position 3, so two bytes are copied.
  return std::string(line.substr(start, line.find_last_not_of(" \t\r") - start + 1));
}

}  // namespace tessaly::cli
