#include "text/code_pages.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/uniset.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bitset>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "text/code_pages_detail.h"
#include "text/gbk_table.h"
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

  // Whether a character is held back, waiting for what follows.
  bool Holds() const { return pending_ >= 0 || heldLead_ != 0; }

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

constexpr std::size_t kChunk = 16 * 1024;

bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// A position at most three bytes before `at` where the bytes can be cut
// without changing how either side decodes: before a byte that starts a
// sequence, or else before a continuation byte that no lead within reach owns
// (a sequence is at most four bytes long). The caller keeps `at` more than
// three bytes past the chunk's start.
std::size_t CleanCut(std::string_view utf8, std::size_t at) {
  for (std::size_t back = 0; back < 4; ++back)
    if (!IsContinuation(utf8[at - back])) return at - back;
  return at;
}

// Which characters have a combining class: text that holds none of them gives
// a composer nothing to attach. Exact below U+10000; above, by blocks of 4096,
// read off the first two bytes of the UTF-8 sequence.
class MarkTable {
 public:
  MarkTable() {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeSet marks;
    marks.applyIntPropertyValue(UCHAR_CANONICAL_COMBINING_CLASS, 0, status);
    if (U_FAILURE(status)) {
      // Without the data any character may be a mark: every chunk is composed.
      basic_.set();
      beyond_.set();
      return;
    }
    marks.complement();
    for (int32_t range = 0; range < marks.getRangeCount(); ++range)
      for (UChar32 c = marks.getRangeStart(range); c <= marks.getRangeEnd(range); ++c) {
        if (c < 0x10000) {
          basic_.set(static_cast<std::size_t>(c));
        } else {
          beyond_.set(static_cast<std::size_t>(c) >> 12);
        }
      }
  }

  // What a look over the next bytes found.
  struct Survey {
    std::size_t zero = std::string_view::npos;  // the first zero byte
    bool mayCompose = false;  // a character before that zero may have a combining class
  };

  // Looks at bytes[0, look), in one pass, for the first zero byte (when
  // asked) and for characters that have a combining class (found only before
  // that zero). Every lead byte that could start a mark's sequence is looked
  // at, whatever surrounds it, so malformed bytes cannot hide a well-formed
  // mark after them; a lead whose sequence turns out malformed decodes to
  // U+FFFD, which never combines, so reading its character from whatever
  // follows only errs on the safe side. Trail bytes are read up to `size`.
  Survey Look(const unsigned char* bytes, std::size_t look, std::size_t size, bool findZero) const {
    Survey survey;
    std::size_t i = 0;
#if defined(__x86_64__)
    // Many bytes at a time, looking closer only at the leads that may start a
    // mark: pages are mostly markup and ideographs.
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) LookAtWideBlocks(bytes, look, size, findZero, i, survey);
    if (i < look) LookAtBlocks(bytes, look, size, findZero, i, survey);
#endif
    for (; i < look; ++i) {
      if (findZero && bytes[i] == 0) {
        survey.zero = i;
        return survey;
      }
      if (!survey.mayCompose && LeadStartsMark(bytes, size, i)) {
        survey.mayCompose = true;
        if (!findZero) return survey;
      }
    }
    return survey;
  }

 private:
#if defined(__x86_64__)
  // Both look at whole blocks from `i` on and leave `i` at the first byte
  // they did not look at, or at `look` when they are done. A byte needs a
  // closer look when it is 0xCC or more and leads neither an ideograph
  // (0xE4-0xE9) nor a Hangul syllable, surrogate or private-use character
  // (0xEB-0xEE).
  void LookAtBlocks(const unsigned char* bytes, std::size_t look, std::size_t size, bool findZero,
                    std::size_t& i, Survey& survey) const {
    for (; i + 16 <= look; i += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      const __m128i high = _mm_cmpeq_epi8(_mm_max_epu8(block, _mm_set1_epi8(char(0xCC))), block);
      const __m128i fromE4 = _mm_sub_epi8(block, _mm_set1_epi8(char(0xE4)));
      const __m128i ideograph = _mm_cmpeq_epi8(_mm_min_epu8(fromE4, _mm_set1_epi8(5)), fromE4);
      const __m128i fromEB = _mm_sub_epi8(block, _mm_set1_epi8(char(0xEB)));
      const __m128i hangul = _mm_cmpeq_epi8(_mm_min_epu8(fromEB, _mm_set1_epi8(3)), fromEB);
      const auto leads = static_cast<std::uint32_t>(
          _mm_movemask_epi8(_mm_andnot_si128(_mm_or_si128(ideograph, hangul), high)));
      const auto zeros =
          static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128())));
      if (Settle(bytes, size, findZero, i, leads, zeros, survey)) {
        i = look;
        return;
      }
    }
  }

  __attribute__((target("avx2"))) void LookAtWideBlocks(const unsigned char* bytes,
                                                        std::size_t look, std::size_t size,
                                                        bool findZero, std::size_t& i,
                                                        Survey& survey) const {
    for (; i + 32 <= look; i += 32) {
      const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
      const __m256i high =
          _mm256_cmpeq_epi8(_mm256_max_epu8(block, _mm256_set1_epi8(char(0xCC))), block);
      const __m256i fromE4 = _mm256_sub_epi8(block, _mm256_set1_epi8(char(0xE4)));
      const __m256i ideograph =
          _mm256_cmpeq_epi8(_mm256_min_epu8(fromE4, _mm256_set1_epi8(5)), fromE4);
      const __m256i fromEB = _mm256_sub_epi8(block, _mm256_set1_epi8(char(0xEB)));
      const __m256i hangul =
          _mm256_cmpeq_epi8(_mm256_min_epu8(fromEB, _mm256_set1_epi8(3)), fromEB);
      const auto leads = static_cast<std::uint32_t>(
          _mm256_movemask_epi8(_mm256_andnot_si256(_mm256_or_si256(ideograph, hangul), high)));
      const auto zeros = static_cast<std::uint32_t>(
          _mm256_movemask_epi8(_mm256_cmpeq_epi8(block, _mm256_setzero_si256())));
      if (Settle(bytes, size, findZero, i, leads, zeros, survey)) {
        i = look;
        return;
      }
    }
  }

  // Takes in one block's findings, one bit per byte from `at` on. True when
  // the survey is complete: a zero was found, or a mark with no zero asked for.
  bool Settle(const unsigned char* bytes, std::size_t size, bool findZero, std::size_t at,
              std::uint32_t leads, std::uint32_t zeros, Survey& survey) const {
    if (findZero && zeros != 0) {
      const int zero = __builtin_ctz(zeros);
      survey.zero = at + static_cast<std::size_t>(zero);
      leads &= (std::uint32_t{1} << zero) - 1;
    }
    if (!survey.mayCompose)
      for (; leads != 0; leads &= leads - 1)
        if (LeadStartsMark(bytes, size, at + static_cast<std::size_t>(__builtin_ctz(leads)))) {
          survey.mayCompose = true;
          break;
        }
    return survey.zero != std::string_view::npos || (survey.mayCompose && !findZero);
  }
#endif

  // Whether the byte at `at` is a lead whose character may have a combining
  // class. Below 0xCC are ASCII, continuation bytes and the leads of
  // U+0080-U+02FF, none of which combines.
  bool LeadStartsMark(const unsigned char* bytes, std::size_t size, std::size_t at) const {
    const unsigned lead = bytes[at];
    if (lead < 0xCC) return false;
    const auto trail = [&](std::size_t k) { return at + k < size ? bytes[at + k] & 0x3Fu : 0u; };
    if (lead < 0xE0) return basic_.test((lead & 0x1Fu) << 6 | trail(1));
    if (lead < 0xF0) return basic_.test((lead & 0x0Fu) << 12 | trail(1) << 6 | trail(2));
    if (lead < 0xF8) return beyond_.test((lead & 0x07u) << 6 | trail(1));
    return false;
  }

  std::bitset<0x10000> basic_;  // U+0000-U+FFFF, one by one
  std::bitset<512> beyond_;     // by 4096, as three bits of a lead and six of the next byte reach
};

const MarkTable& CombiningMarks() {
  // Never destroyed, like the pools.
  static const MarkTable* blocks = new MarkTable();
  return *blocks;
}

// Grows out so that `needed` bytes fit after its first `used`.
char* RoomAt(std::string& out, std::size_t used, std::size_t needed) {
  if (out.size() - used < needed) out.resize(used + needed);
  return out.data() + used;
}

// Converts UTF-8 that ends on a clean cut to GBK in one converter call,
// which ICU runs from UTF-8 to GBK directly; appends at out[used].
bool ConvertThroughConverters(UConverter* encoder, UConverter* decoder, std::string_view utf8,
                              std::string& out, std::size_t& used) {
  const char* source = utf8.data();
  const char* const sourceEnd = source + utf8.size();
  std::array<UChar, 1024> pivot;
  UChar* pivotSource = pivot.data();
  UChar* pivotTarget = pivot.data();
  // GBK never takes more bytes than UTF-8: one room is enough, but a shortfall
  // only costs another pass.
  char* target = RoomAt(out, used, utf8.size() + 4);
  bool reset = true;
  while (true) {
    UErrorCode status = U_ZERO_ERROR;
    ucnv_convertEx(encoder, decoder, &target, out.data() + out.size(), &source, sourceEnd,
                   pivot.data(), &pivotSource, &pivotTarget, pivot.data() + pivot.size(), reset,
                   true, &status);
    used = static_cast<std::size_t>(target - out.data());
    if (status != U_BUFFER_OVERFLOW_ERROR) return U_SUCCESS(status);
    reset = false;
    target = RoomAt(out, used, out.size() - used + utf8.size() + 4);
  }
}

// The table, filled at first use from a GBK converter; null when it could not be.
const Utf8ToGbkTable* GbkTable(UConverter* encoder) {
  // Never destroyed, like the pools.
  static const Utf8ToGbkTable* table = new Utf8ToGbkTable(encoder);
  return table->empty() ? nullptr : table;
}

// Converts a chunk that ends on a clean cut from UTF-8 to GBK, appending at
// out[used]: what the table settles straight from it, the rest through the
// converters up to the next byte that is no continuation byte, which no
// sequence, well-formed or not, reaches across.
bool ConvertDirect(UConverter* encoder, UConverter* decoder, std::string_view utf8,
                   std::string& out, std::size_t& used) {
  const Utf8ToGbkTable* table = GbkTable(encoder);
  if (table == nullptr) return ConvertThroughConverters(encoder, decoder, utf8, out, used);
  std::size_t at = 0;
  while (at < utf8.size()) {
    const std::string_view rest = utf8.substr(at);
    std::size_t written = 0;
    at += table->EncodeLeadingRun(rest, RoomAt(out, used, rest.size()), written);
    used += written;
    if (at == utf8.size()) break;
    std::size_t next = at + 1;
    while (next < utf8.size() && IsContinuation(utf8[next])) ++next;
    if (!ConvertThroughConverters(encoder, decoder, utf8.substr(at, next - at), out, used))
      return false;
    at = next;
  }
  return true;
}

// Decodes a chunk that ends on a clean cut, composes it and encodes it at out[used].
bool ConvertComposed(UConverter* encoder, UConverter* decoder, Composer& composer,
                     std::string_view utf8, bool last, std::u16string& units,
                     std::u16string& composed, std::string& out, std::size_t& used) {
  // No UTF-8 byte gives more than one UTF-16 unit.
  units.resize(utf8.size() + 1);
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = ucnv_toUChars(decoder, units.data(), Clamp(units.size()), utf8.data(),
                                       Clamp(utf8.size()), &status);
  if (U_FAILURE(status)) return false;
  composed.clear();
  composer.Feed(std::u16string_view(units.data(), static_cast<std::size_t>(length)), composed,
                last);
  if (composed.empty()) return true;
  char* target = RoomAt(
      out, used, UCNV_GET_MAX_BYTES_FOR_STRING(composed.size(), ucnv_getMaxCharSize(encoder)));
  const char16_t* source = composed.data();
  // The composer hands on whole characters only, so every chunk can flush.
  ucnv_fromUnicode(encoder, &target, out.data() + out.size(), &source, source + composed.size(),
                   nullptr, true, &status);
  used = static_cast<std::size_t>(target - out.data());
  return U_SUCCESS(status);
}

// UTF-8 to GBK a chunk at a time, so a large page never exists whole in
// UTF-16: the memory touched stays close to the result's size. Chunks end on
// clean cuts. A chunk with nothing that could compose goes straight through
// the converters, all but its last character: that one starts the next chunk,
// so a mark that follows it is never cut off from it. Other chunks are decoded,
// composed and encoded; the composer holds their last character until it knows
// what follows.
Text Utf8ToGbk(std::string_view utf8, bool compose, bool direct, bool untilZero) {
  if (utf8.empty()) return {};
  auto decoder = Utf8Converters().Acquire();
  auto encoder = GbkConverters().Acquire();
  if (!decoder || !encoder) return {};
  const icu::Normalizer2* nfc = compose ? NfcOrNull() : nullptr;
  const MarkTable* marks = direct && nfc != nullptr ? &CombiningMarks() : nullptr;
  std::optional<Composer> composer;
  if (nfc != nullptr) composer.emplace(*nfc);
  std::u16string units;
  std::u16string composed;
  std::string out;
  out.reserve(utf8.size() + 16);  // GBK never takes more bytes than UTF-8
  std::size_t used = 0;
  std::size_t begin = 0;
  while (begin < utf8.size()) {
    // A zero byte ends the text; looked for chunk by chunk, in the same pass
    // as the marks, while the bytes are at hand anyway. Found within reach of
    // this chunk, it makes this chunk the last, so the composer is always
    // flushed by a last chunk. Marks are looked for a few bytes past where the
    // chunk may end, which only errs on the safe side.
    const auto* rest = reinterpret_cast<const unsigned char*>(utf8.data() + begin);
    const std::size_t look = std::min(kChunk + 1, utf8.size() - begin);
    bool mayCompose = true;
    if (marks != nullptr) {
      const MarkTable::Survey survey = marks->Look(rest, look, utf8.size() - begin, untilZero);
      if (survey.zero != std::string_view::npos) utf8 = utf8.substr(0, begin + survey.zero);
      mayCompose = survey.mayCompose;
    } else if (untilZero) {
      if (const void* zero = std::memchr(rest, 0, look))
        utf8 = utf8.substr(
            0, begin + static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - rest));
    }
    if (begin == utf8.size()) break;
    const bool last = utf8.size() - begin <= kChunk;
    const std::size_t end = last ? utf8.size() : CleanCut(utf8, begin + kChunk);
    const std::string_view chunk = utf8.substr(begin, end - begin);
    if (!composer || !mayCompose) {
      // What the composer still holds cannot attach to anything here.
      if (composer && composer->Holds() &&
          !ConvertComposed(encoder.get(), decoder.get(), *composer, {}, true, units, composed, out,
                           used))
        return {};
      const std::size_t cut = last || !composer ? end : CleanCut(utf8, end - 1);
      if (!ConvertDirect(encoder.get(), decoder.get(), utf8.substr(begin, cut - begin), out, used))
        return {};
      begin = cut;
    } else {
      if (!ConvertComposed(encoder.get(), decoder.get(), *composer, chunk, last, units, composed,
                           out, used))
        return {};
      begin = end;
    }
  }
  out.resize(used);
  return Text(std::move(out));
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
  // follows, so cutting there gives the same text as converting everything.
  return Utf8ToGbk(utf8.view(), true, true, true);
}

Text Utf8TextToGbk(const Text& utf8) { return Utf8ToGbk(utf8.view(), false, true, false); }

namespace code_pages_detail {
Text Utf8BytesToGbkComposingEveryChunk(std::string_view utf8) {
  return Utf8ToGbk(UpToZero(utf8), true, false, false);
}

Text Utf8ToGbkThroughConverters(std::string_view utf8) {
  auto decoder = Utf8Converters().Acquire();
  auto encoder = GbkConverters().Acquire();
  if (!decoder || !encoder) return {};
  std::string out;
  std::size_t used = 0;
  if (!ConvertThroughConverters(encoder.get(), decoder.get(), utf8, out, used)) return {};
  out.resize(used);
  return Text(std::move(out));
}

bool Utf8MayCompose(std::string_view utf8) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  return CombiningMarks().Look(bytes, utf8.size(), utf8.size(), false).mayCompose;
}
}  // namespace code_pages_detail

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
