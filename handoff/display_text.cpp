#include "handoff/display_text.h"

#include <algorithm>

namespace tessaly {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point at `at` and its length in bytes; an ill-formed sequence is
// U+FFFD one byte long, so decoding always moves on.
char32_t Decode(std::string_view bytes, std::size_t at, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t count = 0;
  char32_t point = 0;
  char32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    count = 1, point = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    count = 2, point = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    count = 3, point = lead & 0x07, smallest = 0x10000;
  } else {
    return kReplacement;
  }
  if (at + count >= bytes.size()) return kReplacement;
  for (std::size_t k = 1; k <= count; ++k) {
    const auto next = static_cast<unsigned char>(bytes[at + k]);
    if ((next & 0xC0) != 0x80) return kReplacement;
    point = point << 6 | (next & 0x3F);
  }
  if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
    return kReplacement;
  length = count + 1;
  return point;
}

void AppendUtf8(std::string& out, char32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | point >> 6);
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | point >> 12);
    out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | point >> 18);
    out += static_cast<char>(0x80 | (point >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

}  // namespace

bool IsHiddenControl(char32_t point) {
  return point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x061C || point == 0x200E ||
         point == 0x200F || (point >= 0x202A && point <= 0x202E) ||
         (point >= 0x2066 && point <= 0x2069) || point == 0x2028 || point == 0x2029;
}

std::string DisplayText(std::string_view input, std::size_t maxBytes) {
  std::string out;
  out.reserve(std::min(input.size(), maxBytes));
  std::string shown;
  for (std::size_t at = 0; at < input.size();) {
    std::size_t length = 0;
    const char32_t point = Decode(input, at, length);
    at += length;
    shown.clear();
    if (point == '\t' || point == '\n' || point == '\r')
      shown = " ";
    else if (IsHiddenControl(point))
      shown = "?";
    else
      AppendUtf8(shown, point);
    if (shown.size() > maxBytes - out.size()) return out + "...";
    out += shown;
  }
  return out;
}

}  // namespace tessaly
