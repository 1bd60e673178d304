#pragma once
// The form in which an address goes into a request line: blanks, control
// bytes and bytes 0x7F-0xFF cannot stand raw there and become %XX; every other
// byte, "%" included, goes as it is. A peer that is handed an address in this
// form requests exactly what the tool itself would.

#include <string>
#include <string_view>

#include "web/percent_encoding.h"

namespace tessaly {

inline bool UnsafeInRequestLine(unsigned char code) { return code <= 0x20 || code >= 0x7F; }

inline std::string EncodeForRequestLine(std::string_view bytes) {
  return PercentEncode(bytes, UnsafeInRequestLine);
}

}  // namespace tessaly
