#pragma once
// Internal: a quick survey of UTF-8 bytes for characters that have a
// combining class. Text that holds none of them gives a composer nothing to
// attach, so it can go straight through the converters. Exact below U+10000;
// above, by blocks of 4096, read off the first two bytes of a sequence.

#include <cstddef>
#include <string_view>

namespace tessaly::combining_marks {

// What a look over the next bytes found.
struct Survey {
  std::size_t zero = std::string_view::npos;  // the first zero byte
  bool mayCompose = false;  // a character before that zero may have a combining class
};

// Looks at bytes[0, look), in one pass, for the first zero byte (when
// asked) and for characters that have a combining class (found only before
// that zero). Every lead byte that could start a mark's sequence is looked
// at, whatever surrounds it, so malformed bytes cannot hide a well-formed
// mark after them; a lead whose sequence turns out malformed decodes to
// U+FFFD, which never combines, so reading its character from whatever
// follows only errs on the safe side. Trail bytes are read up to `size`.
Survey Look(const unsigned char* bytes, std::size_t look, std::size_t size, bool findZero);

}  // namespace tessaly::combining_marks
