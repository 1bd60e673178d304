#include "text/markers.h"

#include <string_view>

#include "text/char_scan.h"
#include "text/gbk_literal.h"
#include "text/text_ops.h"

namespace tessaly {
namespace {

Text SubstituteQuoteToken(const Text& marker) {
  return ReplaceSubtext(marker, GbkLiteral("#引号"), "\"");
}

// FindText on a view, so a cut can search the rest of a page without copying it.
std::size_t FindFrom(std::string_view text, std::string_view sought, int start, bool ignoreCase) {
  const std::size_t first = static_cast<std::size_t>(start < 1 ? 0 : start - 1);
  if (first >= text.size()) return scan::kNone;
  if (sought.empty()) return 0;
  return scan::FindAligned(text, sought, first, ignoreCase);
}

}  // namespace

Text TextBetween(const Text& text, const Text& left, const Text& right, int start,
                 bool caseSensitive) {
  const Text leftMarker = SubstituteQuoteToken(left);
  const Text rightMarker = SubstituteQuoteToken(right);
  const std::string_view all = text.view();
  const std::size_t at = FindFrom(all, leftMarker.view(), start, !caseSensitive);
  if (at == scan::kNone) return {};
  // The right marker is searched in the rest alone, with the same start counted
  // from the rest's first byte, so the two markers never overlap.
  const std::string_view rest = all.substr(at + leftMarker.view().size());
  const std::size_t end = FindFrom(rest, rightMarker.view(), start, !caseSensitive);
  if (end == scan::kNone) return {};
  return Text(rest.substr(0, end));
}

Text TextAfterLast(const Text& text, const Text& marker, bool caseInsensitive) {
  const int at = FindTextReverse(text, marker, caseInsensitive);
  if (at < 0) return {};
  return TextRight(text, text.length() - marker.length() - at + 1);
}

Text TextBefore(const Text& text, const Text& marker, int start, bool caseInsensitive) {
  const int at = FindText(text, marker, start < 1 ? 1 : start, caseInsensitive);
  if (at < 0) return {};
  return TextLeft(text, at - 1);
}

}  // namespace tessaly
