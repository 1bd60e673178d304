#pragma once
// Internal: joining pieces into one buffer sized once, for the concatenations.

#include <initializer_list>
#include <string>
#include <string_view>

namespace tessaly::detail {

inline std::string Join(std::initializer_list<std::string_view> pieces) {
  std::size_t total = 0;
  for (std::string_view piece : pieces) total += piece.size();
  std::string out;
  out.reserve(total);
  for (std::string_view piece : pieces) out.append(piece);
  return out;
}

}  // namespace tessaly::detail
