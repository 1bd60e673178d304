// The code-page conversions on arbitrary bytes: invalid input never stops a
// conversion, GBK text survives the trip through UTF-16, and chunks sent
// straight through the converters give what the composer gives, and the
// table gives what the converters give.
#include "fuzz/fuzz_input.h"
#include "text/code_pages.h"
#include "text/code_pages_detail.h"

using namespace tessaly;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes bytes = fuzz::AsBytes(data, size);
  const Text text = fuzz::SplitAtZero(data, size, 1)[0];
  Utf8BytesToGbk(bytes);
  Utf8TextToGbk(text);
  Big5ToSimplifiedGbk(text);
  GbkToUtf16(text, size % 2 == 0);
  const Text gbk = Utf8BytesToGbk(bytes);
  // What the UTF-8 conversion gives is GBK, so it comes back unchanged.
  fuzz::Require(UnicodeToGbk(GbkToUnicode(gbk)) == gbk);
  fuzz::Require(gbk == code_pages_detail::Utf8BytesToGbkComposingEveryChunk(bytes.view()));
  fuzz::Require(Utf8TextToGbk(text) == code_pages_detail::Utf8ToGbkThroughConverters(text.view()));
  return 0;
}
