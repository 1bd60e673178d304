#include "text/char_scan.h"

#include <cstring>

namespace tessaly::scan {
namespace {

bool IsLetter(char byte) { return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'); }

bool EqualFolded(const char* at, std::string_view sought) {
  for (std::size_t i = 0; i < sought.size(); ++i)
    if (FoldCase(at[i]) != FoldCase(sought[i])) return false;
  return true;
}

// Raw case-insensitive search, ignoring character starts. It anchors on the first
// byte of sought that has no case, so memchr does the scanning.
std::size_t FindFolded(std::string_view text, std::string_view sought, std::size_t from) {
  if (sought.size() > text.size()) return kNone;
  const std::size_t last = text.size() - sought.size();
  std::size_t anchor = 0;
  while (anchor < sought.size() && IsLetter(sought[anchor])) ++anchor;

  if (anchor < sought.size()) {
    for (std::size_t p = from; p <= last; ++p) {
      const void* hit = std::memchr(text.data() + p + anchor, sought[anchor], last - p + 1);
      if (hit == nullptr) return kNone;
      p = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) - anchor;
      if (EqualFolded(text.data() + p, sought)) return p;
    }
    return kNone;
  }
  const char first = FoldCase(sought[0]);
  for (std::size_t p = from; p <= last; ++p)
    if (FoldCase(text[p]) == first && EqualFolded(text.data() + p, sought)) return p;
  return kNone;
}

}  // namespace

std::size_t FindAligned(std::string_view text, std::string_view sought, std::size_t from,
                        bool ignoreCase) {
  // `known` is the latest index known to start a character. A byte below 0x80
  // always ends a character (alone or as a trail byte), so a hit is a character
  // start exactly when the run of lead-range bytes before it, back to `known` or
  // to such a byte, has even length. Each byte is walked back over at most once.
  std::size_t known = from;
  std::size_t at = from;
  while (true) {
    const std::size_t hit = ignoreCase ? FindFolded(text, sought, at) : text.find(sought, at);
    if (hit == kNone) return kNone;
    std::size_t run_start = hit;
    while (run_start > known && IsLeadByte(text[run_start - 1])) --run_start;
    if ((hit - run_start) % 2 == 0) return hit;
    // hit is the trail byte of a character, so the next character starts after it.
    known = hit + 1;
    at = hit + 1;
  }
}

}  // namespace tessaly::scan
