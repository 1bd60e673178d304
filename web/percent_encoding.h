#pragma once
// Internal: percent-encoding the bytes of outside text that may not stand raw
// where it goes (a request line, a header value).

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

}  // namespace tessaly
