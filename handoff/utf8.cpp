/*
 * Turns UTF-16 and GBK text into UTF-8 and checks whether bytes already are UTF-8. GbkToUtf8 goes
 * through UTF-16: GbkToUnicode decodes, then Utf16ToUtf8 joins surrogate pairs and hands each code
 * point to AppendCodePoint. IsValidUtf8 stands apart and rebuilds each code point from its bytes
 * to judge it.
 */
#include "handoff/utf8.h"

#include "text/code_pages.h"

namespace tessaly {
namespace {

void AppendCodePoint(std::string& out, char32_t point) {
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

std::string Utf16ToUtf8(std::u16string_view units) {
  constexpr char32_t kReplacement = 0xFFFD;
  std::string out;
  // One unit gives at most three bytes, and a pair gives four for its two units, so the string
  // does not grow again.
  out.reserve(units.size() * 3);
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra ++i skips the second
      // half, which would otherwise come out as a lone surrogate.
      AppendCodePoint(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendCodePoint(out, kReplacement);  // a lone surrogate
    } else {
      AppendCodePoint(out, unit);
    }
  }
  return out;
}

std::string GbkToUtf8(const Text& gbk) { return Utf16ToUtf8(GbkToUnicode(gbk)); }

bool IsValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t count = 0;
    char32_t point = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      count = 1, point = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      count = 2, point = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      count = 3, point = lead & 0x07, smallest = 0x10000;
    } else {
      return false;
    }
    if (i + count >= bytes.size()) return false;  // cut short
    for (std::size_t k = 1; k <= count; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = point << 6 | (next & 0x3F);
    }
    // The bit patterns alone let too much through: C0 80 decodes to 0, below the 0x80 that two
    // bytes must reach, and F4 90 80 80 to 0x110000.
    if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    i += count + 1;
  }
  return true;
}

}  // namespace tessaly
