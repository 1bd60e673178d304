#pragma once
// The marker cuts: the only way pages and header texts are read. There is no
// HTML or header parser; each rule is a search for fixed markers and a cut.
// Note the different case defaults: TextBetween ignores letter case unless told
// otherwise, TextAfterLast and TextBefore match it unless told otherwise.

#include "text/types.h"

namespace tessaly {

// The piece between the first left marker (searched from start) and the first
// right marker after it; empty when either is missing. In both markers the
// token "#引号" stands for a double quote.
Text TextBetween(const Text& text, const Text& left, const Text& right, int start = 0,
                 bool caseSensitive = false);

// Everything after the last occurrence of marker; empty when it does not occur.
Text TextAfterLast(const Text& text, const Text& marker, bool caseInsensitive = false);

// Everything from position 1 up to the first occurrence of marker at or after
// start; empty when the marker does not occur there.
Text TextBefore(const Text& text, const Text& marker, int start = 1, bool caseInsensitive = false);

}  // namespace tessaly
