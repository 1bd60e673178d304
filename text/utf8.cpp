#include "text/utf8.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "text/code_pages.h"

namespace tessaly {

Utf8Character DecodeUtf8At(std::string_view bytes, std::size_t at) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t next = at;
  UChar32 c = 0;
  U8_NEXT(data, next, bytes.size(), c);
  return {c < 0 ? kReplacementCharacter : static_cast<char32_t>(c), next - at};
}

void AppendUtf8(std::string& out, char32_t point) {
  // U8_APPEND_UNSAFE checks nothing, so the point has to be made encodable first.
  if (point > 0x10FFFF || U_IS_SURROGATE(point)) point = kReplacementCharacter;
  std::uint8_t units[U8_MAX_LENGTH];
  std::size_t length = 0;
  U8_APPEND_UNSAFE(units, length, point);
  out.append(reinterpret_cast<const char*>(units), length);
}

std::string ValidUtf8(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  for (std::size_t at = 0; at < bytes.size();) {
    const Utf8Character character = DecodeUtf8At(bytes, at);
    AppendUtf8(out, character.point);
    at += character.length;
  }
  return out;
}

std::string GbkToUtf8(const Text& gbk) { return Utf16ToUtf8(GbkToUnicode(gbk)); }

std::string Utf16ToUtf8(std::u16string_view units) {
  std::string out;
  // Enough for any input: a single unit takes at most three bytes, and a surrogate pair spends two
  // units on four.
  out.reserve(units.size() * 3);
  for (std::size_t at = 0; at < units.size();) {
    UChar32 c = 0;
    U16_NEXT(units.data(), at, units.size(), c);
    AppendUtf8(out, static_cast<char32_t>(c));  // a lone surrogate becomes U+FFFD there
  }
  return out;
}

int DisplayWidth(char32_t point) {
  const auto c = static_cast<UChar32>(point);
  // The category goes before the width because some marks are wide by property: U+3099 has East
  // Asian width W, yet must take no column.
  switch (u_charType(c)) {
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_FORMAT_CHAR:
    case U_CONTROL_CHAR:
      return 0;
    default:
      break;
  }
  // Vowel and final jamo join the leading consonant before them into one syllable.
  const auto hangul = u_getIntPropertyValue(c, UCHAR_HANGUL_SYLLABLE_TYPE);
  if (hangul == U_HST_VOWEL_JAMO || hangul == U_HST_TRAILING_JAMO) return 0;
  const auto width = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
  return width == U_EA_WIDE || width == U_EA_FULLWIDTH ? 2 : 1;
}

std::size_t DisplayWidth(std::string_view utf8) {
  std::size_t used = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    const Utf8Character character = DecodeUtf8At(utf8, at);
    used += static_cast<std::size_t>(DisplayWidth(character.point));
    at += character.length;
  }
  return used;
}

std::string_view CutToColumns(std::string_view utf8, std::size_t columns, std::size_t* used) {
  std::size_t taken = 0;
  std::size_t at = 0;
  while (at < utf8.size()) {
    const Utf8Character character = DecodeUtf8At(utf8, at);
    const auto width = static_cast<std::size_t>(DisplayWidth(character.point));
    // `taken` stays at or below `columns`, so the unsigned subtraction can't wrap. With 3 columns
    // and two wide characters, the first leaves 1, the second needs 2, and the cut falls between
    // them with 2 used. A mark of width 0 still passes when no column is left.
    if (width > columns - taken) break;
    taken += width;
    at += character.length;
  }
  if (used != nullptr) *used = taken;
  return utf8.substr(0, at);
}

}  // namespace tessaly
