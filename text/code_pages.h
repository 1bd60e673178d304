#pragma once
// Conversions between the GBK the system works in and the code pages it meets:
// UTF-8 pages, Big5 text and UTF-16 for the image encoder. Each is pure, never
// fails, and replaces what the target cannot hold (by "?" for GBK); invalid
// source bytes never stop a conversion.

#include <string>
#include <string_view>

#include "text/types.h"

namespace tessaly {

// UTF-8 bytes to GBK, composing a base character and a combining mark into one
// character where GBK has it (e + U+0301 gives A8 A6). The text ends at the
// first zero byte.
Text Utf8BytesToGbk(const Bytes& utf8);

// UTF-8 text to GBK, without composition.
Text Utf8TextToGbk(const Text& utf8);

// Big5 text to GBK, with traditional characters mapped to simplified ones.
Text Big5ToSimplifiedGbk(const Text& big5);

// GBK text to UTF-16 little-endian, with a terminating zero unit unless
// dropTerminator. The empty Text gives empty Bytes.
Bytes GbkToUtf16(const Text& gbk, bool dropTerminator = false);

// For the window toolkit's boundary: GBK text to and from UTF-16 code units.
std::u16string GbkToUnicode(const Text& gbk);
Text UnicodeToGbk(std::u16string_view units);

}  // namespace tessaly
