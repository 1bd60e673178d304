#include "text/combining_marks.h"

#include <unicode/uchar.h>
#include <unicode/uniset.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <bitset>
#include <cstdint>

namespace tessaly::combining_marks {
namespace {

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

const MarkTable& Marks() {
  // Never destroyed: a step thread may still convert while the process ends.
  static const MarkTable* table = new MarkTable();
  return *table;
}

}  // namespace

Survey Look(const unsigned char* bytes, std::size_t look, std::size_t size, bool findZero) {
  return Marks().Look(bytes, look, size, findZero);
}

}  // namespace tessaly::combining_marks
