#include "text/code_pages.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/ucnv.h>
#include <unicode/uniset.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <array>
#include <climits>
#include <memory>
#include <optional>
#include <string>

#include "text/icu_pool.h"

namespace tessaly {
namespace {

using ConverterPool = icu_pool::Pool<UConverter>;

UConverter* OpenConverter(const char* codePage) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(codePage, &status);
  if (U_FAILURE(status)) return nullptr;
  // Only the GBK encoder ever substitutes: what GBK cannot hold becomes "?".
  ucnv_setSubstChars(converter, "?", 1, &status);
  return converter;
}

// The pools are never destroyed: a step thread may still convert while the
// process ends.
ConverterPool& GbkConverters() {
  static auto* pool = new ConverterPool([] { return OpenConverter("windows-936"); }, ucnv_reset);
  return *pool;
}

ConverterPool& Utf8Converters() {
  static auto* pool = new ConverterPool([] { return OpenConverter("UTF-8"); }, ucnv_reset);
  return *pool;
}

ConverterPool& Big5Converters() {
  static auto* pool = new ConverterPool([] { return OpenConverter("windows-950"); }, ucnv_reset);
  return *pool;
}

void AppendCodePoint(std::u16string& out, UChar32 c) {
  if (U_IS_BMP(c)) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    out.push_back(U16_LEAD(c));
    out.push_back(U16_TRAIL(c));
  }
}

int32_t Clamp(std::size_t size) {
  return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

std::u16string Decode(ConverterPool& converters, std::string_view bytes) {
  if (bytes.empty()) return {};
  auto converter = converters.Acquire();
  if (!converter) return {};
  // A double-byte code page never gives more UTF-16 units than it has bytes.
  std::u16string out(bytes.size() + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = ucnv_toUChars(converter.get(), out.data(), Clamp(out.size()), bytes.data(),
                                       Clamp(bytes.size()), &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// Encodes units to GBK at the end of out.
bool AppendGbk(UConverter* encoder, std::u16string_view units, std::string& out, bool last) {
  const std::size_t used = out.size();
  out.resize(used + UCNV_GET_MAX_BYTES_FOR_STRING(units.size(), ucnv_getMaxCharSize(encoder)));
  char* target = out.data() + used;
  const char16_t* source = units.data();
  UErrorCode status = U_ZERO_ERROR;
  ucnv_fromUnicode(encoder, &target, out.data() + out.size(), &source, source + units.size(),
                   nullptr, last, &status);
  out.resize(static_cast<std::size_t>(target - out.data()));
  return U_SUCCESS(status);
}

std::string EncodeGbk(std::u16string_view units) {
  if (units.empty()) return {};
  auto encoder = GbkConverters().Acquire();
  std::string out;
  if (!encoder || !AppendGbk(encoder.get(), units, out, true)) return {};
  return out;
}

const icu::UnicodeSet& GbkCharacters() {
  // Never destroyed, like the pools.
  static const icu::UnicodeSet* set = [] {
    auto* characters = new icu::UnicodeSet();
    auto converter = GbkConverters().Acquire();
    UErrorCode status = U_ZERO_ERROR;
    if (converter)
      ucnv_getUnicodeSet(converter.get(), characters->toUSet(), UCNV_ROUNDTRIP_SET, &status);
    characters->freeze();
    return characters;
  }();
  return *set;
}

// Unified ideographs never combine; skipping them keeps the common case cheap.
bool MayCombine(UChar32 c) { return c >= 0x300 && !(c >= 0x3400 && c < 0xA000); }

// NFC comes from ICU's data; should it fail to load, text is still converted,
// only without composition.
const icu::Normalizer2* NfcOrNull() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  return U_SUCCESS(status) ? nfc : nullptr;
}

// Streams code points through, replacing a base character followed by a
// combining mark by the precomposed character where GBK has one (as
// WC_COMPOSITECHECK does); everything else passes unchanged. It holds back the
// last code point, and a lead surrogate that ends a chunk, until it knows what
// follows.
class Composer {
 public:
  explicit Composer(const icu::Normalizer2& nfc) : nfc_(nfc) {}

  void Feed(std::u16string_view units, std::u16string& out, bool last) {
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
    if (heldLead_ != 0) Push(heldLead_, out);
    if (pending_ >= 0) AppendCodePoint(out, pending_);
    heldLead_ = 0;
    pending_ = -1;
  }

 private:
  void Push(UChar32 c, std::u16string& out) {
    if (pending_ >= 0 && MayCombine(c) && nfc_.getCombiningClass(c) != 0) {
      const UChar32 composed = nfc_.composePair(pending_, c);
      if (composed >= 0 && GbkCharacters().contains(composed)) {
        pending_ = composed;
        return;
      }
    }
    if (pending_ >= 0) AppendCodePoint(out, pending_);
    pending_ = c;
  }

  bool HasMarkOrSurrogate(std::u16string_view units) const {
    for (char16_t unit : units)
      if (MayCombine(unit) && (U16_IS_SURROGATE(unit) || nfc_.getCombiningClass(unit) != 0))
        return true;
    return false;
  }

  const icu::Normalizer2& nfc_;
  UChar32 pending_ = -1;
  char16_t heldLead_ = 0;
};

// UTF-8 to GBK a chunk at a time, so a large page never exists whole in
// UTF-16: the memory touched stays close to the result's size.
Text Utf8ToGbk(std::string_view utf8, bool compose) {
  if (utf8.empty()) return {};
  auto decoder = Utf8Converters().Acquire();
  auto encoder = GbkConverters().Acquire();
  if (!decoder || !encoder) return {};
  constexpr std::size_t kChunk = 16 * 1024;
  std::array<char16_t, kChunk> decoded;
  std::u16string composed;
  composed.reserve(kChunk + 2);
  const icu::Normalizer2* nfc = compose ? NfcOrNull() : nullptr;
  std::optional<Composer> composer;
  if (nfc != nullptr) composer.emplace(*nfc);
  std::string out;
  out.reserve(utf8.size() + 16);  // GBK never takes more bytes than UTF-8
  const char* source = utf8.data();
  while (true) {
    char16_t* target = decoded.data();
    UErrorCode status = U_ZERO_ERROR;
    // The whole rest is always given, so every call may flush.
    ucnv_toUnicode(decoder.get(), &target, decoded.data() + decoded.size(), &source,
                   utf8.data() + utf8.size(), nullptr, true, &status);
    const bool last = status != U_BUFFER_OVERFLOW_ERROR;
    if (last && U_FAILURE(status)) return {};
    const std::u16string_view units(decoded.data(),
                                    static_cast<std::size_t>(target - decoded.data()));
    if (composer) {
      composed.clear();
      composer->Feed(units, composed, last);
    }
    if (!AppendGbk(encoder.get(), composer ? composed : units, out, last)) return {};
    if (last) return Text(std::move(out));
  }
}

using TransliteratorPool = icu_pool::Pool<icu::Transliterator>;

TransliteratorPool& SimplifierPool() {
  static auto* pool = new TransliteratorPool([] {
    UErrorCode status = U_ZERO_ERROR;
    icu::Transliterator* simplifier =
        icu::Transliterator::createInstance("Traditional-Simplified", UTRANS_FORWARD, status);
    if (U_FAILURE(status)) {
      delete simplifier;
      return static_cast<icu::Transliterator*>(nullptr);
    }
    return simplifier;
  });
  return *pool;
}

std::string_view UpToZero(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

}  // namespace

Text Utf8BytesToGbk(const Bytes& utf8) {
  // A zero byte in UTF-8 is always U+0000 and nothing before it depends on what
  // follows, so cutting first gives the same text as converting everything.
  return Utf8ToGbk(UpToZero(utf8.view()), true);
}

Text Utf8TextToGbk(const Text& utf8) { return Utf8ToGbk(utf8.view(), false); }

Text Big5ToSimplifiedGbk(const Text& big5) {
  // Through GBK first, so a character GBK lacks is already "?" when mapped.
  const Text gbk(EncodeGbk(Decode(Big5Converters(), big5.view())));
  if (gbk.empty()) return {};
  const std::u16string decoded = Decode(GbkConverters(), gbk.view());
  icu::UnicodeString units(decoded.data(), Clamp(decoded.size()));
  auto simplifier = SimplifierPool().Acquire();
  if (simplifier) simplifier.get()->transliterate(units);
  return Text(EncodeGbk(std::u16string_view(units.getBuffer(), units.length())));
}

std::u16string GbkToUnicode(const Text& gbk) { return Decode(GbkConverters(), gbk.view()); }

Text UnicodeToGbk(std::u16string_view units) { return Text(EncodeGbk(units)); }

Bytes GbkToUtf16(const Text& gbk, bool dropTerminator) {
  if (gbk.empty()) return {};
  std::u16string units = GbkToUnicode(gbk);
  if (!dropTerminator) units.push_back(u'\0');
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t unit : units) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return Bytes(std::move(bytes));
}

}  // namespace tessaly
