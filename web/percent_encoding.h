#pragma once
// Internal: percent-encoding the bytes of outside text that may not stand raw
// where it goes (a request line, a header value), and reading such bytes back.

#include <string>
#include <string_view>

namespace tessaly {

template <typename Unsafe>
std::string PercentEncode(std::string_view bytes, Unsafe unsafe) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if (unsafe(code)) {
      out += '%';
      out += kHex[code >> 4];
      out += kHex[code & 0x0F];
    } else {
      out += byte;
    }
  }
  return out;
}

inline int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XX" with two hex digits becomes its byte; any other "%" stays.
inline std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
        HexDigitValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigitValue(text[i + 1]) << 4 | HexDigitValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace tessaly
