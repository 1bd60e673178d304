// FindText, FindTextReverse and ReplaceSubtext: the searches every page and
// header rule stands on.
#include <string>

#include "text/char_scan.h"
#include "text/text_ops.h"

namespace tessaly {

int FindText(const Text& text, const Text& sought, int start, bool ignoreCase) {
  const int first = start < 1 ? 1 : start;
  if (first > text.length()) return -1;
  if (sought.empty()) return 1;  // also when a later start was given
  const std::size_t hit = scan::FindAligned(text.view(), sought.view(),
                                            static_cast<std::size_t>(first - 1), ignoreCase);
  return hit == scan::kNone ? -1 : static_cast<int>(hit) + 1;
}

int FindTextReverse(const Text& text, const Text& sought, bool ignoreCase) {
  if (text.empty()) return -1;
  if (sought.empty()) return 1;
  // Every candidate is examined and the last match wins, so occurrences may overlap.
  int last = -1;
  std::size_t from = 0;
  while (true) {
    const std::size_t hit = scan::FindAligned(text.view(), sought.view(), from, ignoreCase);
    if (hit == scan::kNone) return last;
    last = static_cast<int>(hit) + 1;
    from = hit + scan::CharLength(text.view(), hit);
  }
}

Text ReplaceSubtext(const Text& text, const Text& sought, const Text& replacement, int start,
                    int count, bool caseSensitive) {
  const std::string_view in = text.view();
  const std::size_t m = sought.view().size();
  const std::size_t skip = static_cast<std::size_t>(start < 1 ? 0 : start - 1);
  if (in.empty() || m == 0 || skip >= in.size() || count == 0) return text;

  std::string out;
  out.reserve(in.size());
  std::size_t p = skip;
  out.append(in.substr(0, p));
  int left = count;
  while (p < in.size()) {
    // The scan restarts on a character start after every replacement.
    const std::size_t hit = scan::FindAligned(in, sought.view(), p, !caseSensitive);
    if (hit == scan::kNone) break;
    out.append(in.substr(p, hit - p));
    out.append(replacement.view());
    p = hit + m;
    if (left > 0 && --left == 0) break;
  }
  out.append(in.substr(p));
  return Text(std::move(out));
}

}  // namespace tessaly
