// Base64 as the result page carries it: any text decodes to at most three
// bytes per four characters.
#include "fuzz/fuzz_input.h"
#include "text/base64.h"

using namespace tessaly;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Text text = fuzz::SplitAtZero(data, size, 1)[0];
  const Bytes decoded = DecodeBase64(text);
  fuzz::Require(static_cast<std::size_t>(decoded.length()) <= (text.view().size() + 3) / 4 * 3);
  return 0;
}
