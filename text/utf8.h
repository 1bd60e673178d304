#pragma once
// UTF-8 for the peers that need it (a download engine, a terminal, file
// names): the tool itself holds its text in GBK. Decoding follows ICU and the
// Unicode practice of replacing each maximal ill-formed subpart by one U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

#include "text/types.h"

namespace tessaly {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One character read from UTF-8: its code point (U+FFFD for an ill-formed
// sequence) and how many bytes it took, at least one, so reading always moves on.
struct Utf8Character {
  char32_t point = kReplacementCharacter;
  std::size_t length = 1;
};

// The character starting at bytes[at]; `at` is below bytes.size().
Utf8Character DecodeUtf8At(std::string_view bytes, std::size_t at);
// Appends a code point as UTF-8; surrogates and values past U+10FFFF as U+FFFD.
void AppendUtf8(std::string& out, char32_t point);

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing past U+10FFFF, nothing cut short.
bool IsValidUtf8(std::string_view bytes);
// The bytes as valid UTF-8, every ill-formed part replaced by U+FFFD.
std::string ValidUtf8(std::string_view bytes);

// GBK text as UTF-8; what GBK cannot decode comes out as U+FFFD.
std::string GbkToUtf8(const Text& gbk);
// UTF-16 as UTF-8; a lone surrogate comes out as U+FFFD.
std::string Utf16ToUtf8(std::u16string_view units);

// The columns a terminal gives a character, from its East Asian width: wide
// and fullwidth take two; combining marks, format characters (such as the
// zero width joiner), Hangul vowel and final jamo and controls take none;
// everything else one.
int DisplayWidth(char32_t point);
// The columns of UTF-8 text, an ill-formed part counting as one U+FFFD.
std::size_t DisplayWidth(std::string_view utf8);

// The longest start of `utf8` that fits in `columns`, ending at a character's
// end; marks that take no column stay with the character before them.
// `used` (when given) receives the columns it takes.
std::string_view CutToColumns(std::string_view utf8, std::size_t columns,
                              std::size_t* used = nullptr);

}  // namespace tessaly
