// DecodeBase64 against a plain table-driven decoder, and Utf8BytesToGbk against
// a direct ICU ucnv_convert, on the same bytes. Cost per byte must stay flat
// from 1 KiB to 16 MiB.
#include <unicode/ucnv.h>

#include <array>
#include <map>
#include <memory>
#include <string>

#include "bench/ratio_reporter.h"
#include "text/base64.h"
#include "text/code_pages.h"

namespace tessaly {
namespace {

// Builds inputs of an exact size by repeating a short sample, then times a library conversion and
// a reference conversion over them. Each input is made on the first request for its size and kept
// in a function-local map, so the timed loops and later runs reuse the same bytes. Both sides of a
// pair report throughput in input bytes, not output bytes.
std::string Repeat(std::string_view unit, std::size_t size) {
  std::string out;
  out.reserve(size + unit.size());
  while (out.size() < size) out += unit;
  out.resize(size);
  return out;
}

const Text& Base64Input(std::int64_t size) {
  static std::map<std::int64_t, Text> inputs;
  auto it = inputs.find(size);
  if (it == inputs.end())
    it = inputs.emplace(size, Text(Repeat("aHR0cDovL2V4YW1wbGUuY29tL2ZpbGUvMTIzNDU2Nzg5", size)))
             .first;
  // References into a std::map survive later insertions, so the callers' references and views stay
  // valid.
  return it->second;
}

void DecodeBase64(benchmark::State& state) {
  const Text& input = Base64Input(state.range(0));
  // The qualified name picks the library function, since this benchmark has the same name inside
  // the unnamed namespace.
  for (auto _ : state) benchmark::DoNotOptimize(tessaly::DecodeBase64(input));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// A straightforward decoder of complete groups, as any library has.
std::string ReferenceDecode(std::string_view in) {
  static const auto table = [] {
    std::array<int, 256> values{};
    values.fill(-1);
    const std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
      values[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    return values;
  }();
  std::string out;
  out.reserve(in.size() / 4 * 3);
  // Comparing i + 3 avoids the unsigned wrap that size() - 3 would give on short input; one to
  // three trailing characters are dropped.
  for (std::size_t i = 0; i + 3 < in.size(); i += 4) {
    const int a = table[static_cast<unsigned char>(in[i])],
              b = table[static_cast<unsigned char>(in[i + 1])];
    const int c = table[static_cast<unsigned char>(in[i + 2])],
              d = table[static_cast<unsigned char>(in[i + 3])];
    // For "aHR0" the values are 26, 7, 17 and 52, which give 104, 116 and 116: "htt". The later
    // bytes are masked to shed bits already written.
    out.push_back(static_cast<char>(a << 2 | b >> 4));
    out.push_back(static_cast<char>((b << 4 | c >> 2) & 0xFF));
    out.push_back(static_cast<char>((c << 6 | d) & 0xFF));
  }
  return out;
}

void Baseline_DecodeBase64(benchmark::State& state) {
  const std::string_view input = Base64Input(state.range(0)).view();
  for (auto _ : state) benchmark::DoNotOptimize(ReferenceDecode(input));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// A UTF-8 page: markup with Chinese text, as the service sends it.
const Bytes& Utf8Page(std::int64_t size) {
  static std::map<std::int64_t, Bytes> pages;
  auto it = pages.find(size);
  if (it == pages.end())
    it = pages
             .emplace(size,
                      Bytes(Repeat("<td class=\"name\">文件名称：报告 2024.pdf</td>\r\n", size)))
             .first;
  return it->second;
}

void Utf8BytesToGbk(benchmark::State& state) {
  const Bytes& page = Utf8Page(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(tessaly::Utf8BytesToGbk(page));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Like the operation, the baseline gives a new result each time.
void Baseline_Utf8BytesToGbk(benchmark::State& state) {
  const Bytes& page = Utf8Page(state.range(0));
  // GBK never needs more bytes than UTF-8 for the same character (three become two for Chinese),
  // so the input size is enough, plus one for the terminating NUL.
  const std::size_t capacity = page.view().size() + 1;
  for (auto _ : state) {
    std::unique_ptr<char[]> out(new char[capacity]);
    // Reset on each pass, because ICU functions return at once when the status already holds a
    // failure.
    UErrorCode status = U_ZERO_ERROR;
    benchmark::DoNotOptimize(ucnv_convert("windows-936", "UTF-8", out.get(),
                                          static_cast<int32_t>(capacity), page.view().data(),
                                          page.length(), &status));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// All three sizes are multiples of four, so the unpadded sample is cut only between complete
// groups.
TESSALY_BENCHMARK_PAIR(
    DecodeBase64, ->Arg(1 << 10)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMicrosecond));
TESSALY_BENCHMARK_PAIR(
    Utf8BytesToGbk, ->Arg(1 << 10)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMicrosecond));

TESSALY_RATIO_TARGET(DecodeBase64, "<= 1.5, flat from 1 KiB to 16 MiB");
TESSALY_RATIO_TARGET(Utf8BytesToGbk, "<= 1.2, flat from 1 KiB to 16 MiB");

}  // namespace
}  // namespace tessaly

TESSALY_BENCHMARK_MAIN()
