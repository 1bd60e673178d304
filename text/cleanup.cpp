// Blank removal and lower-casing, character by character.
#include <string>

#include "text/char_scan.h"
#include "text/text_ops.h"

namespace tessaly {

Text TrimBothEnds(const Text& text) {
  const std::string_view in = text.view();
  std::size_t first = 0;
  while (first < in.size()) {
    const std::size_t blank = scan::BlankLength(in, first);
    if (blank == 0) break;
    first += blank;
  }
  // From the first kept character on, remember where the current run of blanks began.
  std::size_t end = first;
  // Inner blanks survive because end moves only past kept characters: for " a b ", first is 1 and
  // end stops at 4, giving "a b".
  for (std::size_t i = first; i < in.size();) {
    const std::size_t blank = scan::BlankLength(in, i);
    if (blank == 0) {
      i += scan::CharLength(in, i);
      end = i;
    } else {
      i += blank;
    }
  }
  return Text(in.substr(first, end - first));
}

Text RemoveAllSpaces(const Text& text) {
  const std::string_view in = text.view();
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size();) {
    const std::size_t blank = scan::BlankLength(in, i);
    if (blank != 0) {
      i += blank;
      continue;
    }
    // Whole characters are copied, so in B0 A1 A1 A1 the first A1 stays with B0 and only the last
    // two bytes count as a blank.
    const std::size_t width = scan::CharLength(in, i);
    out.append(in.substr(i, width));
    i += width;
  }
  return Text(std::move(out));
}

Text ToLowerCase(const Text& text) {
  std::string out(text.view());
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t width = scan::CharLength(out, i);
    // The trail byte of a two-byte character can lie in A-Z; folding it would turn it into another
    // character.
    if (width == 1) out[i] = scan::FoldCase(out[i]);
    i += width;
  }
  return Text(std::move(out));
}

}  // namespace tessaly
