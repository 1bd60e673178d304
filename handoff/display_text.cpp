#include "handoff/display_text.h"

#include <algorithm>

#include "text/utf8.h"

namespace tessaly {

bool IsHiddenControl(char32_t point) {
  return point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x061C || point == 0x200E ||
         point == 0x200F || (point >= 0x202A && point <= 0x202E) ||
         (point >= 0x2066 && point <= 0x2069) || point == 0x2028 || point == 0x2029;
}

std::string DisplayText(std::string_view input, std::size_t maxBytes) {
  std::string out;
  out.reserve(std::min(input.size(), maxBytes));
  for (std::size_t at = 0; at < input.size();) {
    const auto [point, length] = DecodeUtf8At(input, at);
    at += length;
    const std::size_t before = out.size();
    if (point == '\t' || point == '\n' || point == '\r')
      out += ' ';
    else if (IsHiddenControl(point))
      out += '?';
    else
      AppendUtf8(out, point);
    if (out.size() > maxBytes) {
      out.resize(before);
      return out + "...";
    }
  }
  return out;
}

}  // namespace tessaly
