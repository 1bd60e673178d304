// FindText and TextBetween on large pages against std::string_view::find on the
// same bytes. Both must stay linear: the ratio should not grow with the size.
#include <string>

#include "bench/ratio_reporter.h"
#include "text/gbk_literal.h"
#include "text/markers.h"
#include "text/text_ops.h"

namespace tessaly {
namespace {

// A page of HTML lines mixed with GBK Chinese, with the markers at its very end.
Text MakePage(std::size_t size) {
  const std::string line = "<div class=\"row\"><span>" + GbkLiteral("文件下载说明与大小").str() +
                           "</span><a href=\"/file/123\">link</a></div>\r\n";
  std::string page;
  page.reserve(size + 256);
  while (page.size() < size) page += line;
  page += "<meta name=\"description\" content=\"the file\" /><input hash_key\" value=\"k\"/>";
  return Text(std::move(page));
}

const Text& Page(std::int64_t mib) {
  static const Text kSmall = MakePage(1 << 20);
  static const Text kLarge = MakePage(16 << 20);
  return mib == 1 ? kSmall : kLarge;
}

void FindText(benchmark::State& state) {
  const Text& page = Page(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(tessaly::FindText(page, "hash_key\" value=\""));
  state.SetBytesProcessed(state.iterations() * page.length());
}

void Baseline_FindText(benchmark::State& state) {
  const std::string_view page = Page(state.range(0)).view();
  for (auto _ : state) benchmark::DoNotOptimize(page.find("hash_key\" value=\""));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}

// TextBetween ignores letter case by default, the way the page rules call it.
void TextBetween(benchmark::State& state) {
  const Text& page = Page(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(
        tessaly::TextBetween(page, "<meta name=\"description\" content=\"", "\" />"));
  state.SetBytesProcessed(state.iterations() * page.length());
}

void Baseline_TextBetween(benchmark::State& state) {
  const std::string_view page = Page(state.range(0)).view();
  const std::string_view left = "<meta name=\"description\" content=\"";
  for (auto _ : state) {
    const std::size_t at = page.find(left) + left.size();
    benchmark::DoNotOptimize(std::string(page.substr(at, page.find("\" />", at) - at)));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}

TESSALY_BENCHMARK_PAIR(FindText, ->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond));
TESSALY_BENCHMARK_PAIR(TextBetween, ->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond));

TESSALY_RATIO_TARGET(FindText, "flat from 1 to 16 MiB");
TESSALY_RATIO_TARGET(TextBetween, "flat from 1 to 16 MiB");

}  // namespace
}  // namespace tessaly

TESSALY_BENCHMARK_MAIN()
