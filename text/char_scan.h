#pragma once
// Internal: the double-byte character rule and the searches built on it.
// A byte 0x80-0xFF starts a two-byte character; every other byte is a
// character of its own. Scanning starts at the first byte examined.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tessaly::scan {

constexpr std::size_t kNone = std::string_view::npos;

inline bool IsLeadByte(char byte) { return static_cast<std::uint8_t>(byte) >= 0x80; }

// Length of the character at index i; a lead byte that ends the text counts alone.
inline std::size_t CharLength(std::string_view text, std::size_t i) {
  return IsLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1;
}

// Length of the blank at index i (0x20 or the full-width 0xA1 0xA1), 0 when none.
inline std::size_t BlankLength(std::string_view text, std::size_t i) {
  if (text[i] == ' ') return 1;
  if (static_cast<std::uint8_t>(text[i]) == 0xA1 && i + 1 < text.size() &&
      static_cast<std::uint8_t>(text[i + 1]) == 0xA1)
    return 2;
  return 0;
}

// Only A-Z and a-z have case; folding maps A-Z onto a-z wherever the byte stands.
inline char FoldCase(char byte) { return byte >= 'A' && byte <= 'Z' ? byte + 0x20 : byte; }

// Index of the first occurrence of sought at or after `from` that begins on a
// character start, counting `from` as one; kNone when there is none. sought must
// not be empty.
std::size_t FindAligned(std::string_view text, std::string_view sought, std::size_t from,
                        bool ignoreCase);

}  // namespace tessaly::scan
