#pragma once
// ASCII names (schemes, header names) compared without regard to letter case.

#include <algorithm>
#include <string_view>

namespace tessaly {

// Whether `text` starts with `prefix`, ASCII letters matched in either case and
// every other byte exactly.
inline bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [&](char a, char b) { return lower(a) == lower(b); });
}

inline bool EqualsIgnoringAsciiCase(std::string_view text, std::string_view other) {
  return text.size() == other.size() && StartsWithIgnoringAsciiCase(text, other);
}

}  // namespace tessaly
