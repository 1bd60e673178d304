// Byte-counted slicing, joining and comparing. Only CompareText scans by character.
#include <algorithm>
#include <string>

#include "text/char_scan.h"
#include "text/join.h"
#include "text/text_ops.h"

namespace tessaly {

int TextLength(const Text& text) { return text.length(); }

Text TextLeft(const Text& text, int n) {
  if (n <= 0) return {};
  // substr shortens a count that runs past the end. The count is in bytes, so the cut can split a
  // two-byte character.
  return Text(text.view().substr(0, static_cast<std::size_t>(n)));
}

Text TextRight(const Text& text, int n) {
  if (n <= 0) return {};
  // Limited first so the subtraction below cannot wrap; 5 bytes with n = 2 are cut at offset 3.
  const std::size_t keep = std::min(static_cast<std::size_t>(n), text.view().size());
  return Text(text.view().substr(text.view().size() - keep));
}

Text TextMid(const Text& text, int start, int n) {
  // substr throws on an offset past the end, so start is checked before it is used.
  if (start < 1 || start > text.length() || n <= 0) return {};
  return Text(text.view().substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(n)));
}

Text BlankText(int n) {
  return n <= 0 ? Text() : Text(std::string(static_cast<std::size_t>(n), ' '));
}

Text ConcatPieces(std::initializer_list<std::string_view> pieces) {
  return Text(detail::Join(pieces));
}

bool TextEquals(const Text& a, const Text& b) { return a == b; }

int CompareText(const Text& a, const Text& b, bool caseSensitive) {
  const std::string_view x = a.view();
  const std::string_view y = b.view();
  std::size_t i = 0;
  while (i < x.size() && i < y.size()) {
    // The width is read from x alone: everything before i compared equal, so y has reached the
    // same point.
    const std::size_t width = scan::CharLength(x, i);
    for (std::size_t k = i; k < i + width && k < y.size(); ++k) {
      // Case is folded only on single-byte characters.
      const bool fold = !caseSensitive && width == 1;
      // Compared as unsigned, so bytes of 0x80 and above sort after ASCII.
      const auto cx = static_cast<unsigned char>(fold ? scan::FoldCase(x[k]) : x[k]);
      const auto cy = static_cast<unsigned char>(fold ? scan::FoldCase(y[k]) : y[k]);
      if (cx != cy) return cx < cy ? -1 : 1;
    }
    i += width;
  }
  if (x.size() == y.size()) return 0;
  // One text is a prefix of the other, and the shorter sorts first: "ab" before "abc".
  return x.size() < y.size() ? -1 : 1;
}

Text ReplaceTextAt(const Text& text, int start, int n, const Text& replacement) {
  const std::string_view in = text.view();
  // Start 0 counts as 1, and a start past the end appends. "abcdef" with start 3 and n 2 keeps
  // "ab" and "ef" around the replacement; n of 0 or less inserts without removing.
  const std::size_t p = std::min(static_cast<std::size_t>(std::max(start - 1, 0)), in.size());
  const std::size_t removed = n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), in.size() - p);
  return ConcatPieces({in.substr(0, p), replacement.view(), in.substr(p + removed)});
}

}  // namespace tessaly
