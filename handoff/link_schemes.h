#pragma once
// The schemes of the links Chinese download sites publish instead of plain
// addresses. Header only and without any library, so that `tessaly` tells a
// link from a page address before it loads anything; the decoder
// (handoff/wrapped_link.h) reads the same list.

#include <array>
#include <string_view>

#include "text/ascii_case.h"

namespace tessaly {

enum class LinkWrapper { thunder, flashget, qqdl };

struct LinkScheme {
  std::string_view prefix;
  LinkWrapper wrapper;
};

inline constexpr std::array<LinkScheme, 3> kLinkSchemes{{
    {"thunder://", LinkWrapper::thunder},
    {"flashget://", LinkWrapper::flashget},
    {"qqdl://", LinkWrapper::qqdl},
}};

// The scheme the text starts with, in any letter case; none for any other text.
inline const LinkScheme* LinkSchemeOf(std::string_view text) {
  for (const LinkScheme& scheme : kLinkSchemes)
    if (StartsWithIgnoringAsciiCase(text, scheme.prefix)) return &scheme;
  return nullptr;
}

}  // namespace tessaly
