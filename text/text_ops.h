#pragma once
// Operations on Text and numbers. Positions count from 1, a failed search
// answers -1, and out-of-range positions and lengths are clamped, never fatal.
// The scanning operations (FindText, FindTextReverse, ReplaceSubtext,
// TrimBothEnds, RemoveAllSpaces, ToLowerCase, ToNumber, CompareText) never
// begin a match, a blank or a case change on the second byte of a double-byte
// character. The blanks are 0x20 and the full-width space 0xA1 0xA1.

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "text/types.h"

namespace tessaly {

// Search and slicing.
int FindText(const Text& text, const Text& sought, int start = 1, bool ignoreCase = false);
int FindTextReverse(const Text& text, const Text& sought, bool ignoreCase = false);
int TextLength(const Text& text);
Text TextLeft(const Text& text, int n);
Text TextRight(const Text& text, int n);
Text TextMid(const Text& text, int start, int n);
Text BlankText(int n);
Text ConcatPieces(std::initializer_list<std::string_view> pieces);
namespace detail {
inline std::string_view PieceOf(const Text& text) { return text.view(); }
inline std::string_view PieceOf(const char* ascii) { return ascii; }
}  // namespace detail
// The system's text concatenation: two or more Texts (or ASCII literals) in order.
template <typename... Pieces>
requires(sizeof...(Pieces) >= 2) Text ConcatText(const Pieces&... pieces) {
  return ConcatPieces({detail::PieceOf(pieces)...});
}
bool TextEquals(const Text& a, const Text& b);
int CompareText(const Text& a, const Text& b, bool caseSensitive);

// Replacement and clean-up.
Text ReplaceSubtext(const Text& text, const Text& sought, const Text& replacement = {},
                    int start = 1, int count = -1, bool caseSensitive = true);
Text ReplaceTextAt(const Text& text, int start, int n, const Text& replacement = {});
Text TrimBothEnds(const Text& text);
Text RemoveAllSpaces(const Text& text);
Text ToLowerCase(const Text& text);

// Conversions.
Text ToText(bool value);  // "真" or "假"
Text ToText(int value);
Text ToText(const Bytes& bytes);
Text ToText(const char*) = delete;  // would silently pick the truth-value form
Bytes ToBytes(const Text& text);
Bytes ToBytes(std::initializer_list<std::uint8_t> values);
double ToNumber(const Text& text);
int CharCode(const Text& text, int position);
Text CharFromCode(int code);

// Numbers.
double IntegerDivide(double a, double b);
double Remainder(double a, double b);
std::int32_t BitOr(std::int32_t a, std::int32_t b);

}  // namespace tessaly
