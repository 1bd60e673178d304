/*
 * Merges base characters with the marks after them in UTF-16 that arrives in chunks. Feed copies a
 * chunk without marks or surrogates nearly whole, and otherwise rebuilds code points for Push,
 * which writes the previous one once the next cannot join it. Chunks must come in order, and the
 * final call must set last, or the held tail is lost.
 */
#include "text/composer.h"

#include <unicode/utf16.h>

namespace tessaly {
namespace {

void AppendCodePoint(std::u16string& out, UChar32 c) {
  if (U_IS_BMP(c)) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    out.push_back(U16_LEAD(c));
    out.push_back(U16_TRAIL(c));
  }
}

// Unified ideographs never combine; skipping them keeps the common case cheap.
bool MayCombine(UChar32 c) { return c >= 0x300 && !(c >= 0x3400 && c < 0xA000); }

}  // namespace

void Composer::Feed(std::u16string_view units, std::u16string& out, bool last) {
  if (heldLead_ == 0 && !units.empty() && !HasMarkOrSurrogate(units)) {
    // Nothing here can compose: pass the chunk on whole, keeping its last unit back.
    if (pending_ >= 0) AppendCodePoint(out, pending_);
    out.append(units.substr(0, units.size() - 1));
    pending_ = units.back();
    units = {};
  }
  std::size_t i = 0;
  while (i < units.size()) {
    UChar32 c;
    if (heldLead_ != 0) {
      // When no trail follows, the held lead goes on alone and units[i] stays for the next round.
      c = U16_IS_TRAIL(units[i]) ? U16_GET_SUPPLEMENTARY(heldLead_, units[i++]) : heldLead_;
      heldLead_ = 0;
    } else if (U16_IS_LEAD(units[i]) && i + 1 == units.size() && !last) {
      heldLead_ = units[i++];
      break;
    } else {
      U16_NEXT(units.data(), i, units.size(), c);
    }
    Push(c, out);
  }
  if (!last) return;
  // Push writes pending_ before taking the lead, so the order survives and the next line writes
  // the lead.
  if (heldLead_ != 0) Push(heldLead_, out);
  if (pending_ >= 0) AppendCodePoint(out, pending_);
  heldLead_ = 0;
  pending_ = -1;
}

void Composer::Push(UChar32 c, std::u16string& out) {
  if (pending_ >= 0 && MayCombine(c) && nfc_.getCombiningClass(c) != 0) {
    const UChar32 composed = nfc_.composePair(pending_, c);
    if (composed >= 0 && targets_.contains(composed)) {
      // The result stays pending so another mark can join it: u, U+0308, U+0304 becomes U+00FC,
      // then U+01D6, if targets_ holds both.
      pending_ = composed;
      return;
    }
  }
  if (pending_ >= 0) AppendCodePoint(out, pending_);
  pending_ = c;
}

bool Composer::HasMarkOrSurrogate(std::u16string_view units) const {
  for (char16_t unit : units)
    if (MayCombine(unit) && (U16_IS_SURROGATE(unit) || nfc_.getCombiningClass(unit) != 0))
      return true;
  return false;
}

}  // namespace tessaly
