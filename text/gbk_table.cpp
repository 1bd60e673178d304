#include "text/gbk_table.h"

#include <unicode/uset.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessaly {
namespace {

constexpr UChar32 kBasicEnd = 0x10000;

bool IsTrail(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The characters below U+10000 that the converter maps to GBK and back; the
// rest would go through its substitution, one slow call each.
std::vector<UChar> RoundTripCharacters(UConverter* encoder) {
  std::vector<UChar> characters;
  USet* set = uset_openEmpty();
  if (set == nullptr) return characters;
  UErrorCode status = U_ZERO_ERROR;
  ucnv_getUnicodeSet(encoder, set, UCNV_ROUNDTRIP_SET, &status);
  // A converter that maps sequences of characters as one would encode their
  // first character differently from the table: it gets none.
  const int32_t ranges = U_SUCCESS(status) ? uset_getRangeCount(set) : 0;
  if (uset_getItemCount(set) != ranges) {
    uset_close(set);
    return characters;
  }
  for (int32_t range = 0; range < ranges; ++range) {
    UChar32 start = 0;
    UChar32 end = 0;
    status = U_ZERO_ERROR;
    if (uset_getItem(set, range, &start, &end, nullptr, 0, &status) != 0 || U_FAILURE(status))
      continue;
    for (UChar32 c = start; c <= end && c < kBasicEnd; ++c)
      if (!U16_IS_SURROGATE(c)) characters.push_back(static_cast<UChar>(c));
  }
  uset_close(set);
  return characters;
}

// Converts up to a block of characters at a time and notes the two bytes of
// each that GBK holds in two; counts the ASCII characters kept as they are.
// False when the converter fails.
bool FillCodes(UConverter* encoder, const std::vector<UChar>& characters,
               std::vector<std::uint16_t>& codes, int& asciiKept) {
  // Buffers on the stack; the offsets say which character each output byte came from.
  constexpr std::size_t kBlock = 512;
  std::array<char, kBlock * 4> bytes;
  std::array<int32_t, kBlock * 4> offsets;
  for (std::size_t first = 0; first < characters.size(); first += kBlock) {
    const std::size_t count = std::min(kBlock, characters.size() - first);
    const UChar* block = characters.data() + first;
    const UChar* source = block;
    char* target = bytes.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(encoder);
    ucnv_fromUnicode(encoder, &target, bytes.data() + bytes.size(), &source, block + count,
                     offsets.data(), true, &status);
    if (U_FAILURE(status) || source != block + count) return false;
    const auto produced = static_cast<std::size_t>(target - bytes.data());
    std::size_t at = 0;
    while (at < produced) {
      const int32_t from = offsets[at];
      std::size_t end = at + 1;
      while (end < produced && offsets[end] == from) ++end;
      if (from < 0 || static_cast<std::size_t>(from) >= count) return false;
      const UChar32 c = block[from];
      const auto lead = static_cast<unsigned char>(bytes[at]);
      if (c < 0x80) {
        if (end - at == 1 && lead == c) ++asciiKept;
      } else if (end - at == 2 && lead >= 0x81) {
        codes[static_cast<std::size_t>(c)] =
            static_cast<std::uint16_t>(lead << 8 | static_cast<unsigned char>(bytes[at + 1]));
      }
      at = end;
    }
  }
  return true;
}

}  // namespace

Utf8ToGbkTable::Utf8ToGbkTable(UConverter* encoder) {
  if (encoder == nullptr) return;
  std::vector<std::uint16_t> codes(kBasicEnd, 0);
  int asciiKept = 0;
  const bool filled = FillCodes(encoder, RoundTripCharacters(encoder), codes, asciiKept);
  // The converter goes back to its pool as it came.
  ucnv_resetFromUnicode(encoder);
  // ASCII is copied straight: a converter that changes any of it gets no table.
  if (filled && asciiKept == 0x80) codes_ = std::move(codes);
}

std::size_t Utf8ToGbkTable::EncodeLeadingRun(std::string_view utf8, char* out,
                                             std::size_t& written) const {
  const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t size = empty() ? 0 : utf8.size();
  std::size_t i = 0;
  std::size_t o = 0;
  while (i < size) {
#if defined(__SSE2__)
    // ASCII sixteen bytes at a time. GBK never takes more bytes than UTF-8,
    // so o <= i and a whole block always fits.
    while (i + 16 <= size) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), block);
      const int high = _mm_movemask_epi8(block);
      if (high == 0) {
        i += 16;
        o += 16;
        continue;
      }
      const auto ascii = static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(high)));
      i += ascii;
      o += ascii;
      break;
    }
    if (i == size) break;
#endif
    const unsigned char lead = in[i];
    if (lead < 0x80) {
      out[o++] = static_cast<char>(lead);
      ++i;
      continue;
    }
    UChar32 c;
    std::size_t length;
    if (lead >= 0xC2 && lead <= 0xDF) {
      if (i + 1 >= size || !IsTrail(in[i + 1])) break;
      c = (lead & 0x1F) << 6 | (in[i + 1] & 0x3F);
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      if (i + 2 >= size || !IsTrail(in[i + 1]) || !IsTrail(in[i + 2])) break;
      c = (lead & 0x0F) << 12 | (in[i + 1] & 0x3F) << 6 | (in[i + 2] & 0x3F);
      // Overlong forms are malformed; surrogates have no code in the table.
      if (c < 0x800) break;
      length = 3;
    } else {
      break;
    }
    const std::uint16_t code = codes_[static_cast<std::size_t>(c)];
    if (code == 0) break;
    out[o++] = static_cast<char>(code >> 8);
    out[o++] = static_cast<char>(code & 0xFF);
    i += length;
  }
  written = o;
  return i;
}

}  // namespace tessaly
