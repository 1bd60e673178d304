#include <cstdint>

#include "text/utf8.h"

// Apart from the rest of the UTF-8 toolkit, and without ICU: `tessaly` checks
// a page address with it before it loads anything, and a static link takes
// only the files it calls into.

namespace tessaly {

bool IsValidUtf8(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t size = bytes.size();
  for (std::size_t at = 0; at < size;) {
    const std::uint8_t lead = data[at];
    if (lead < 0x80) {
      ++at;
      continue;
    }
    // The lead byte fixes the length and the range of the byte after it
    // (Unicode's table of well-formed sequences): that is where overlong
    // forms, surrogates and values past U+10FFFF are refused.
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (size - at < length) return false;
    if (data[at + 1] < low || data[at + 1] > high) return false;
    for (std::size_t k = 2; k < length; ++k)
      if (data[at + k] < 0x80 || data[at + k] > 0xBF) return false;
    at += length;
  }
  return true;
}

}  // namespace tessaly
