#pragma once
// Splitting one fuzz input into several texts at the byte 0, which a Text
// can never hold.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/types.h"

namespace tessaly::fuzz {

inline std::vector<Text> SplitAtZero(const std::uint8_t* data, std::size_t size,
                                     std::size_t parts) {
  std::vector<Text> out;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (out.size() + 1 < parts) {
    const std::size_t zero = rest.find('\0');
    out.emplace_back(rest.substr(0, zero));
    rest = zero == std::string_view::npos ? std::string_view() : rest.substr(zero + 1);
  }
  out.emplace_back(rest);
  return out;
}

inline Bytes AsBytes(const std::uint8_t* data, std::size_t size) {
  return Bytes(std::string_view(reinterpret_cast<const char*>(data), size));
}

// Stops the run with a report, the way a crash would, when a property fails.
inline void Require(bool holds) {
  if (!holds) __builtin_trap();
}

// Decodes UTF-8 already known to be well formed into code points, by hand:
// the properties are checked apart from the decoder under test.
inline std::u32string CodePointsOf(std::string_view utf8) {
  std::u32string points;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
      point = point << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    points += point;
    i += length;
  }
  return points;
}

}  // namespace tessaly::fuzz
