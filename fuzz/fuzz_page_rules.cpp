// The rules that read the service's pages and build its requests.
#include "fuzz/fuzz_input.h"
#include "workflow/download_page.h"
#include "workflow/result_page.h"

using namespace tessaly;

// Splits the input at its first zero byte into a page and an address, then runs the page rules on
// them. No result is checked, so only a crash or similar failure stops the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<Text> parts = fuzz::SplitAtZero(data, size, 2);
  const Text& page = parts[0];
  ParseFileId(parts[1]);
  ParseDescription(page);
  ParseHashKey(page);
  BuildConfirmBody(ParseFileId(parts[1]), ParseHashKey(page), parts[1]);
  const Text plain = ParsePlainAddress(page);
  IsCaptchaRejected(plain);
  ParseThunderAddress(page);
  ParseFlashgetAddress(page);
  return 0;
}
