#pragma once
// UTF-8 from the hand-off and the text toolkit, as the window's strings.

#include <QString>
#include <string_view>

namespace tessaly {

// The bytes read as UTF-8; a byte that is not becomes U+FFFD.
inline QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace tessaly
