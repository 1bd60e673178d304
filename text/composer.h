#pragma once
// Internal: composing a base character and the combining mark after it into
// the precomposed character, where the target code page has one (as
// WC_COMPOSITECHECK does), for UTF-16 streamed through in chunks.

#include <unicode/normalizer2.h>
#include <unicode/uniset.h>

#include <string>
#include <string_view>

namespace tessaly {

// Streams code points through, replacing a base character followed by a
// combining mark by the precomposed character when `targets` holds it;
// everything else passes unchanged. It holds back the last code point, and a
// lead surrogate that ends a chunk, until it knows what follows.
class Composer {
 public:
  // Both are kept by reference and must outlive the composer.
  Composer(const icu::Normalizer2& nfc, const icu::UnicodeSet& targets)
      : nfc_(nfc), targets_(targets) {}

  // Whether a character is held back, waiting for what follows.
  bool Holds() const { return pending_ >= 0 || heldLead_ != 0; }

  // Appends to `out` what is settled; `last` hands on everything held.
  void Feed(std::u16string_view units, std::u16string& out, bool last);

 private:
  void Push(UChar32 c, std::u16string& out);
  bool HasMarkOrSurrogate(std::u16string_view units) const;

  const icu::Normalizer2& nfc_;
  const icu::UnicodeSet& targets_;
  UChar32 pending_ = -1;
  char16_t heldLead_ = 0;
};

}  // namespace tessaly
