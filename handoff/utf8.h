#pragma once
// UTF-8 for the peers that need it (a download engine, a terminal): the tool
// itself holds its text in GBK.

#include <string>
#include <string_view>

#include "text/types.h"

namespace tessaly {

// GBK text as UTF-8; what GBK cannot decode comes out as U+FFFD.
std::string GbkToUtf8(const Text& gbk);
std::string Utf16ToUtf8(std::u16string_view units);
// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing past U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

}  // namespace tessaly
