// Reading an aria2 answer body never crashes or throws, and whatever it gives
// is safe to show: valid UTF-8, no control or bidi character, no secret, a
// percentage within 0..100.
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "handoff/aria2_answer.h"
#include "handoff/display_text.h"
#include "text/utf8.h"

using namespace tessaly;

namespace {

const std::vector<std::string> kSecrets = {"s3cret-token", "*"};

// Checked code point by code point, apart from the cleaning's own decoder.
bool SafeToShow(const std::string& text) {
  if (!IsValidUtf8(text)) return false;
  for (const char32_t point : fuzz::CodePointsOf(text))
    if (IsHiddenControl(point)) return false;
  return text.find(kSecrets[0]) == std::string::npos;
}

template <typename T>
void RequireShape(const Aria2Parsed<T>& parsed) {
  fuzz::Require(parsed.value.has_value() == (parsed.reply == Aria2Reply::result));
  fuzz::Require(SafeToShow(parsed.message));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  // The gids asked for: as many as the answer's first byte says (0 to 3).
  const std::vector<std::string> gids(size > 0 ? data[0] % 4 : 0, "00000000000000a1");
  try {
    const auto statuses = ParseTellStatusAnswer(body, gids, kSecrets);
    RequireShape(statuses);
    if (statuses.value) {
      fuzz::Require(statuses.value->size() == gids.size());
      for (const Aria2Status& status : *statuses.value) {
        for (const std::string* text :
             {&status.gid, &status.errorMessage, &status.path, &status.fileName})
          fuzz::Require(SafeToShow(*text));
        const int percent = ShownPercent(status);
        fuzz::Require(percent >= 0 && percent <= 100);
      }
    }
    const auto gid = ParseGidAnswer(body, kSecrets);
    RequireShape(gid);
    if (gid.value) fuzz::Require(IsAria2Gid(*gid.value));
    const std::vector<Aria2ItemShape> shapes(gids.size(), Aria2ItemShape::gid);
    const auto batch = ParseBatchAnswer(body, shapes, kSecrets);
    RequireShape(batch);
    if (batch.value) {
      fuzz::Require(batch.value->size() == shapes.size());
      for (const auto& item : *batch.value) {
        RequireShape(item);
        if (item.value) fuzz::Require(IsAria2Gid(*item.value));
      }
    }
    const auto version = ParseVersionAnswer(body, kSecrets);
    RequireShape(version);
    if (version.value) fuzz::Require(SafeToShow(*version.value));
  } catch (...) {
    fuzz::Require(false);  // no exception may leave the parser
  }
  return 0;
}
