// The searches, cuts and clean-ups on arbitrary bytes: never a crash, and the
// answers stay inside the text.
#include "fuzz/fuzz_input.h"
#include "text/markers.h"
#include "text/text_ops.h"

using namespace tessaly;

// Splits the input into a text and two markers and runs the text operations on them, with start,
// counts and case flags drawn from the size and first byte, so the same input repeats the same
// calls.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<Text> parts = fuzz::SplitAtZero(data, size, 3);
  const Text& text = parts[0];
  const Text& left = parts[1];
  const Text& right = parts[2];
  // Gives -2 to 5, so positions before the first character are tried too: a first byte of 9 gives
  // -1.
  const int start = size > 0 ? static_cast<int>(data[0] % 8) - 2 : 1;

  const int found = FindText(text, left, start, size % 2 == 0);
  // Positions count from 1, and -1 means not found; 0 is never a valid answer.
  fuzz::Require(found == -1 || (found >= 1 && found <= text.length()));
  const int last = FindTextReverse(text, left, size % 3 == 0);
  fuzz::Require(last == -1 || (last >= 1 && last <= text.length()));
  fuzz::Require(TextBetween(text, left, right, start, size % 5 == 0).length() <= text.length());
  fuzz::Require(TextAfterLast(text, left).length() <= text.length());
  fuzz::Require(TextBefore(text, left, start).length() <= text.length());
  ReplaceSubtext(text, left, right, start, static_cast<int>(size % 4) - 1, size % 2 == 0);
  fuzz::Require(TrimBothEnds(text).length() <= text.length());
  fuzz::Require(RemoveAllSpaces(text).length() <= text.length());
  fuzz::Require(ToLowerCase(text).length() == text.length());
  ToNumber(text);
  CompareText(text, left, size % 2 == 0);
  ReplaceTextAt(text, start, static_cast<int>(size % 7), right);
  return 0;
}
