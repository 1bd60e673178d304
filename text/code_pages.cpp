#include "text/code_pages.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/ucnv.h>
#include <unicode/uniset.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "text/code_pages_detail.h"
#include "text/combining_marks.h"
#include "text/composer.h"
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

// NFC comes from ICU's data; should it fail to load, text is still converted,
// only without composition.
const icu::Normalizer2* NfcOrNull() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  return U_SUCCESS(status) ? nfc : nullptr;
}

// UTF-8 to GBK goes a chunk at a time, so a large page never exists whole in
// UTF-16: the memory touched stays close to the result's size. Chunks end on
// clean cuts. The writer holds the converters and the growing result.
class GbkWriter {
 public:
  explicit GbkWriter(std::size_t utf8Size)
      : decoder_(Utf8Converters().Acquire()), encoder_(GbkConverters().Acquire()) {
    out_.reserve(utf8Size + 16);  // GBK never takes more bytes than UTF-8
  }
  bool Ready() const { return decoder_ && encoder_; }

  // A chunk straight through the table and the converters.
  bool Direct(std::string_view chunk) {
    return ConvertDirect(encoder_.get(), decoder_.get(), chunk, out_, used_);
  }
  // A chunk decoded, composed and encoded.
  bool Composed(Composer& composer, std::string_view chunk, bool last) {
    return ConvertComposed(encoder_.get(), decoder_.get(), composer, chunk, last, units_, composed_,
                           out_, used_);
  }
  Text Result() {
    out_.resize(used_);
    return Text(std::move(out_));
  }

 private:
  ConverterPool::Lease decoder_;
  ConverterPool::Lease encoder_;
  std::u16string units_;
  std::u16string composed_;
  std::string out_;
  std::size_t used_ = 0;
};

// Where the chunk that starts at `begin` ends, and whether it is the last.
std::size_t ChunkEnd(std::string_view utf8, std::size_t begin, bool& last) {
  last = utf8.size() - begin <= kChunk;
  return last ? utf8.size() : CleanCut(utf8, begin + kChunk);
}

// Every chunk straight through, nothing composed.
Text Utf8ToGbkUncomposed(std::string_view utf8) {
  if (utf8.empty()) return {};
  GbkWriter writer(utf8.size());
  if (!writer.Ready()) return {};
  bool last = false;
  for (std::size_t begin = 0, end = 0; begin < utf8.size(); begin = end) {
    end = ChunkEnd(utf8, begin, last);
    if (!writer.Direct(utf8.substr(begin, end - begin))) return {};
  }
  return writer.Result();
}

// Every chunk decoded, composed and encoded.
Text Utf8ToGbkComposingEveryChunk(std::string_view utf8) {
  const icu::Normalizer2* nfc = NfcOrNull();
  if (nfc == nullptr || utf8.empty()) return Utf8ToGbkUncomposed(utf8);
  GbkWriter writer(utf8.size());
  if (!writer.Ready()) return {};
  Composer composer(*nfc, GbkCharacters());
  bool last = false;
  for (std::size_t begin = 0, end = 0; begin < utf8.size(); begin = end) {
    end = ChunkEnd(utf8, begin, last);
    if (!writer.Composed(composer, utf8.substr(begin, end - begin), last)) return {};
  }
  return writer.Result();
}

// The text up to its first zero byte, composed where it may hold marks. A
// chunk with nothing that could compose goes straight through, all but its
// last character: that one starts the next chunk, so a mark that follows it
// is never cut off from it. Other chunks are decoded, composed and encoded;
// the composer holds their last character until it knows what follows.
Text Utf8ToGbkComposingUpToZero(std::string_view utf8) {
  const icu::Normalizer2* nfc = NfcOrNull();
  if (nfc == nullptr) return Utf8ToGbkUncomposed(utf8.substr(0, utf8.find('\0')));
  if (utf8.empty()) return {};
  GbkWriter writer(utf8.size());
  if (!writer.Ready()) return {};
  Composer composer(*nfc, GbkCharacters());
  std::size_t begin = 0;
  while (begin < utf8.size()) {
    // The zero byte is looked for chunk by chunk, in the same pass as the
    // marks, while the bytes are at hand anyway. Found within reach of this
    // chunk, it makes this chunk the last, so the composer is always flushed
    // by a last chunk. Marks are looked for a few bytes past where the chunk
    // may end, which only errs on the safe side.
    const auto* rest = reinterpret_cast<const unsigned char*>(utf8.data() + begin);
    const std::size_t look = std::min(kChunk + 1, utf8.size() - begin);
    const combining_marks::Survey survey =
        combining_marks::Look(rest, look, utf8.size() - begin, true);
    if (survey.zero != std::string_view::npos) utf8 = utf8.substr(0, begin + survey.zero);
    if (begin == utf8.size()) break;
    bool last = false;
    const std::size_t end = ChunkEnd(utf8, begin, last);
    if (survey.mayCompose) {
      if (!writer.Composed(composer, utf8.substr(begin, end - begin), last)) return {};
      begin = end;
      continue;
    }
    // What the composer still holds cannot attach to anything here.
    if (composer.Holds() && !writer.Composed(composer, {}, true)) return {};
    const std::size_t cut = last ? end : CleanCut(utf8, end - 1);
    if (!writer.Direct(utf8.substr(begin, cut - begin))) return {};
    begin = cut;
  }
  return writer.Result();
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
  return Utf8ToGbkComposingUpToZero(utf8.view());
}

Text Utf8TextToGbk(const Text& utf8) { return Utf8ToGbkUncomposed(utf8.view()); }

namespace code_pages_detail {
Text Utf8BytesToGbkComposingEveryChunk(std::string_view utf8) {
  return Utf8ToGbkComposingEveryChunk(UpToZero(utf8));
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
  return combining_marks::Look(bytes, utf8.size(), utf8.size(), false).mayCompose;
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
