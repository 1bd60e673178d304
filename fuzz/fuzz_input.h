#pragma once
// Splitting one fuzz input into several texts at the byte 0, which a Text
// can never hold.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text/types.h"

namespace tessaly::fuzz {

inline std::vector<Text> SplitAtZero(const std::uint8_t* data, std::size_t size, std::size_t parts) {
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

}  // namespace tessaly::fuzz
