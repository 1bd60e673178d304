#pragma once
// Operations on Bytes: counted byte sequences that may hold any byte.

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "text/types.h"

namespace tessaly {

int BytesLength(const Bytes& bytes);
Bytes BytesLeft(const Bytes& bytes, int n);
Bytes BlankBytes(int n);  // n zero bytes
Bytes ConcatByteViews(std::initializer_list<std::string_view> pieces);
template <typename... More>
Bytes ConcatBytes(const Bytes& first, const Bytes& second, const More&... more) {
  return ConcatByteViews({first.view(), second.view(), more.view()...});
}
bool BytesEquals(const Bytes& a, const Bytes& b);

enum class ValueKind { Int32, Text };
// Int32: four bytes from the 1-based position, little-endian, missing bytes as 0.
// Text: the bytes from the position up to the first zero byte. A position
// below 1 or past the end gives 0 or the empty Text.
std::int32_t ReadInt32FromBytes(const Bytes& bytes, int position);
Text ReadTextFromBytes(const Bytes& bytes, int position);
template <ValueKind kind>
auto ReadValueFromBytes(const Bytes& bytes, int position = 1) {
  if constexpr (kind == ValueKind::Int32) {
    return ReadInt32FromBytes(bytes, position);
  } else {
    return ReadTextFromBytes(bytes, position);
  }
}

Bytes BytesFromMemory(const void* address, int n);
// Copies the first min(n, length) bytes; all of them when n is negative.
void CopyBytesToMemory(const Bytes& bytes, void* address, int n = -1);

// Creates or empties the file at path and writes the pieces in order; false
// when the path is empty or the file cannot be created or written.
bool WriteByteViewsToFile(const Text& path, std::initializer_list<std::string_view> pieces);
template <typename... More>
bool WriteBytesToFile(const Text& path, const Bytes& first, const More&... more) {
  return WriteByteViewsToFile(path, {first.view(), more.view()...});
}

}  // namespace tessaly
