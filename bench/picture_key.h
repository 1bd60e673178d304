#pragma once
// The name under which the benchmark's recorder files a captcha's code and
// its solver finds it: a hash of the picture's bytes (FNV-1a, 64 bits) and
// their count, so that the solver opens one file instead of comparing
// against every picture drawn so far. Plain C calls only: the solver is
// linked statically, so that starting it costs next to nothing.

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace tessaly::bench {

struct PictureKeyText {
  char text[48];
};

inline PictureKeyText PictureKey(const char* bytes, std::size_t size) {
  std::uint64_t hash = 14695981039346656037ull;
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= static_cast<unsigned char>(bytes[i]);
    hash *= 1099511628211ull;
  }
  PictureKeyText key;
  std::snprintf(key.text, sizeof key.text, "%016llx-%zu", static_cast<unsigned long long>(hash),
                size);
  return key;
}

// The folder the solver looks in, from its environment.
constexpr const char* kCodeDirVariable = "TESSALY_BENCH_CODES";

}  // namespace tessaly::bench
