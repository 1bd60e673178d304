// Reading an aria2 answer body never crashes or throws, and whatever it gives
// is safe to show: valid UTF-8, no control or bidi character, no secret, a
// percentage within 0..100. The streaming reading of a refresh gives what a
// reading of the whole tree by nlohmann gives.
#include <charconv>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "handoff/aria2_answer.h"
#include "handoff/display_text.h"
#include "handoff/secret_mask.h"
#include "text/utf8.h"

using namespace tessaly;

namespace {

// Parser and model must mask with the same list, or their texts would differ; SafeToShow searches
// for the first entry alone.
const std::vector<std::string> kSecrets = {"s3cret-token", "*"};

// Checked code point by code point, apart from the cleaning's own decoder.
bool SafeToShow(const std::string& text) {
  // Has to come first: CodePointsOf decodes only text already known to be well formed.
  if (!IsValidUtf8(text)) return false;
  for (const char32_t point : fuzz::CodePointsOf(text))
    if (IsHiddenControl(point)) return false;
  return text.find(kSecrets[0]) == std::string::npos;
}

// The refresh read from nlohmann's whole tree, as a plain model of the rules.
using Json = nlohmann::json;

// Masks before DisplayText applies maxBytes, so a secret lying across the limit is still matched
// whole.
std::string Shown(std::string_view text, std::size_t maxBytes = 200) {
  return DisplayText(MaskSecrets(text, kSecrets), maxBytes);
}
// A missing key and a value that is no string both come back empty, so callers cannot tell them
// apart.
std::string StringOr(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}
// An absent key counts as 0, but a present value must be a string that is a decimal number from
// end to end: "12" gives 12, while "12x", "", "-1" and anything above 64 bits give nullopt, which
// makes the row unreadable.
std::optional<std::uint64_t> Number(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return 0;
  if (!it->is_string()) return std::nullopt;
  const std::string& text = it->get_ref<const std::string&>();
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}
// The caller passes 1 for the root, so 32 nested arrays or objects are accepted and the 33rd is
// too deep. Scalars add no level, and the recursion stops at that bound.
bool TooDeep(const Json& value, int depth) {
  if (!value.is_structured()) return false;
  if (depth > 32) return true;
  for (const Json& item : value)
    if (TooDeep(item, depth + 1)) return true;
  return false;
}

// Judges the answer from the outside in: size, syntax and depth, then a top-level error, then the
// result's shape, then row by row. An early return leaves value unset, so only the end of the
// function yields statuses.
Aria2Parsed<std::vector<Aria2Status>> ModelOfRefresh(std::string_view body,
                                                     const std::vector<std::string>& gids) {
  Aria2Parsed<std::vector<Aria2Status>> parsed;
  if (body.size() > (4u << 20)) return parsed;
  // The false turns exceptions off: broken JSON becomes a discarded value, which fails the
  // is_object test below.
  const Json answer = Json::parse(body, nullptr, false);
  if (!answer.is_object() || TooDeep(answer, 1)) return parsed;
  // Looked up before "result", so an answer holding both counts as a failure.
  if (const auto failure = answer.find("error"); failure != answer.end()) {
    const std::string message = failure->is_object() ? StringOr(*failure, "message") : "";
    parsed.reply = message == "Unauthorized" ? Aria2Reply::refused : Aria2Reply::error;
    if (parsed.reply == Aria2Reply::error) parsed.message = Shown(message);
    return parsed;
  }
  const auto result = answer.find("result");
  if (result == answer.end()) return parsed;
  // From here a mismatch in the outer shape is reported as unexpected, until the last lines set
  // the reply to result.
  parsed.reply = Aria2Reply::unexpected;
  // Rows are matched to gids by position alone, so the counts must agree. With no gids asked for,
  // only an empty array passes and gives an empty list.
  if (!result->is_array() || result->size() != gids.size()) return parsed;
  std::vector<Aria2Status> statuses;
  for (std::size_t i = 0; i < gids.size(); ++i) {
    const Json& item = (*result)[i];
    if (item.is_object() && item.contains("message")) {
      const std::string message = StringOr(item, "message");
      // One unauthorized row refuses the whole refresh, and the statuses gathered so far are
      // dropped; another message marks only its own row as missing.
      if (message == "Unauthorized") {
        parsed.reply = Aria2Reply::refused;
        return parsed;
      }
      Aria2Status missing;
      missing.gid = DisplayText(gids[i]);
      missing.state = Aria2State::missing;
      missing.errorMessage = Shown(message);
      statuses.push_back(std::move(missing));
      continue;
    }
    // A row of another shape is that row's own error.
    Aria2Status unreadable;
    unreadable.gid = DisplayText(gids[i]);
    unreadable.state = Aria2State::unreadable;
    // A multicall wraps each call's return value in an array of one element, so the status object
    // sits one level down.
    if (!item.is_array() || item.size() != 1 || !item.front().is_object()) {
      statuses.push_back(std::move(unreadable));
      continue;
    }
    const Json& object = item.front();
    const std::string gid = StringOr(object, "gid");
    const std::string state = StringOr(object, "status");
    const auto total = Number(object, "totalLength");
    const auto completed = Number(object, "completedLength");
    const auto speed = Number(object, "downloadSpeed");
    // Absent lengths or speed have become 0 and pass, but an absent status or gid does not. The
    // gid must also be the one asked for at this position.
    if (!total || !completed || !speed || state.empty() || !IsAria2Gid(gid) || gid != gids[i]) {
      statuses.push_back(std::move(unreadable));
      continue;
    }
    Aria2Status status;
    status.gid = gid;
    status.state = Aria2StateFrom(state);
    status.totalLength = *total;
    status.completedLength = *completed;
    status.downloadSpeed = *speed;
    status.errorMessage = Shown(StringOr(object, "errorMessage"));
    const auto files = object.find("files");
    if (files != object.end() && files->is_array() && !files->empty() &&
        files->front().is_object()) {
      const std::string path = StringOr(files->front(), "path");
      status.path = Shown(path, kWholeText);
      // Cut from the raw path, before masking and cleaning. "/a/b.bin" gives "b.bin"; without a
      // slash npos + 1 wraps to 0 and the whole path is the name.
      status.fileName = Shown(path.substr(path.find_last_of('/') + 1), kWholeText);
    }
    // The first 64 strings of "followedBy", those that are gids.
    const auto followers = object.find("followedBy");
    if (followers != object.end() && followers->is_array()) {
      std::size_t strings = 0;
      // The counter moves for strings only, gid or not: numbers between them use up no place,
      // while a gid that is the 65th string is left out.
      for (const Json& follower : *followers)
        if (follower.is_string() && strings++ < 64 && IsAria2Gid(follower.get<std::string>()))
          status.followedBy.push_back(follower.get<std::string>());
    }
    statuses.push_back(std::move(status));
  }
  parsed.value = std::move(statuses);
  parsed.reply = Aria2Reply::result;
  return parsed;
}

void RequireSameRefresh(const Aria2Parsed<std::vector<Aria2Status>>& read,
                        const Aria2Parsed<std::vector<Aria2Status>>& model) {
  fuzz::Require(read.reply == model.reply && read.message == model.message);
  fuzz::Require(read.value.has_value() == model.value.has_value());
  // Both sides are known to agree on having a value, so testing one covers the dereference of the
  // other.
  if (!read.value) return;
  for (std::size_t i = 0; i < read.value->size(); ++i) {
    const Aria2Status& a = (*read.value)[i];
    const Aria2Status& b = (*model.value)[i];
    fuzz::Require(a.gid == b.gid && a.state == b.state && a.totalLength == b.totalLength &&
                  a.completedLength == b.completedLength && a.downloadSpeed == b.downloadSpeed &&
                  a.errorMessage == b.errorMessage && a.path == b.path &&
                  a.fileName == b.fileName && a.followedBy == b.followedBy);
  }
}

// Holds for the refresh, gid, batch and version answers alike: a value is there exactly when the
// reply is result, and the message can be shown in either case.
template <typename T>
void RequireShape(const Aria2Parsed<T>& parsed) {
  fuzz::Require(parsed.value.has_value() == (parsed.reply == Aria2Reply::result));
  fuzz::Require(SafeToShow(parsed.message));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The gids asked for: as many as the first byte says (0 to 3); the answer follows.
  if (size == 0) return 0;
  // The same gid is repeated, so one well-formed row fits any position; a first byte of 6 asks for
  // 6 % 4 = 2 of them.
  const std::vector<std::string> gids(data[0] % 4, "00000000000000a1");
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  // A failed Require traps instead of throwing, so the catch below cannot swallow it; the model
  // runs inside as well, and an exception from it would also end the run.
  try {
    const auto statuses = ParseTellStatusAnswer(body, gids, kSecrets);
    RequireShape(statuses);
    RequireSameRefresh(statuses, ModelOfRefresh(body, gids));
    if (statuses.value) {
      fuzz::Require(statuses.value->size() == gids.size());
      for (const Aria2Status& status : *statuses.value) {
        for (const std::string& follower : status.followedBy) fuzz::Require(IsAria2Gid(follower));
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
    // The same body is read again as a batch expecting one gid per item, with as many items as the
    // refresh had rows.
    const std::vector<Aria2ItemShape> shapes(gids.size(), Aria2ItemShape::gid);
    const auto batch = ParseBatchAnswer(body, shapes, kSecrets);
    RequireShape(batch);
    if (batch.value) {
      fuzz::Require(batch.value->size() == shapes.size());
      // Items carry a reply and a message of their own, so the shape rule is checked on them as on
      // the whole batch.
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
