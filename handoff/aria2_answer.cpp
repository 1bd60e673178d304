/*
 * Sorts one aria2 answer into a reply kind and, when its shape fits the call, a value. Each Parse
 * function gives a lambda to Guarded, which turns exceptions into an unexpected reply and marks
 * the reply as a result once a value is set. The gid, version and batch parsers reach the JSON
 * through ResultOf, while the status parser takes its rows from ReadMulticallStatuses and sorts
 * errors itself. The reply is set before the checks it explains, so a bare return leaves the right
 * reason behind. No state is kept between calls.
 */
#include "handoff/aria2_answer.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <utility>

#include "handoff/aria2_vocabulary.h"
#include "handoff/display_text.h"
#include "handoff/secret_mask.h"
#include "handoff/status_reader.h"

namespace tessaly {
namespace {

using Json = nlohmann::json;

constexpr std::size_t kLargestAnswer = 4 << 20;
// nlohmann's parser and destructor recurse per level of nesting; a hostile
// answer must not exhaust the stack.
constexpr int kDeepestNesting = 32;
constexpr std::size_t kLongestQuotedMessage = 200;

// A flat scan, run before the parser so that the depth is known without recursing. Brackets inside
// strings do not count. 32 open levels pass and the 33rd is refused; whether the brackets match is
// left to the parser.
bool NestsTooDeep(std::string_view body) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (inString) {
      // Steps over the escaped character, so that an escaped quote does not end the string and
      // expose the brackets after it.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kDeepestNesting) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

// aria2's words as one short line: the secrets go before the cut, so none is
// left half shown at it.
std::string Shown(std::string_view text, const std::vector<std::string>& secrets,
                  std::size_t maxBytes = kLongestQuotedMessage) {
  return DisplayText(MaskSecrets(text, secrets), maxBytes);
}

// Reads a count that aria2 sends as a decimal string. An absent key is 0, while a key of another
// type gives nothing, so the caller can tell a missing count from a broken one.
std::optional<std::uint64_t> Number(const RawMember& member) {
  if (!member.present) return 0;  // aria2 leaves some keys out for some states
  if (!member.isString) return std::nullopt;
  const std::string& text = member.text;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be digits that fit 64 bits: "12" gives 12, but "12x" stops early, "-1" has
  // no unsigned reading, and a larger number is out of range.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// An absent key and a value that is no string both give an empty string, so callers cannot tell
// them apart.
std::string StringOr(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A status of another download than the one asked about is no answer for it.
std::optional<Aria2Status> StatusFrom(const RawCall& call, const std::string& asked,
                                      const std::vector<std::string>& secrets) {
  const std::string& gid = call.gid.TextOr();
  if (gid != asked) return std::nullopt;
  const std::string& state = call.status.TextOr();
  const auto total = Number(call.totalLength);
  const auto completed = Number(call.completedLength);
  const auto speed = Number(call.downloadSpeed);
  // One unreadable count spoils the whole row, which the caller then reports as unreadable rather
  // than showing a wrong 0.
  if (!total || !completed || !speed || state.empty() || !IsAria2Gid(gid)) return std::nullopt;
  Aria2Status status;
  status.gid = gid;
  status.state = Aria2StateFrom(state);
  status.totalLength = *total;
  status.completedLength = *completed;
  status.downloadSpeed = *speed;
  status.errorMessage = Shown(call.errorMessage.TextOr(), secrets);
  if (call.hasFirstFile) {
    const std::string& path = call.firstPath.TextOr();
    status.path = Shown(path, secrets, kWholeText);
    // The name is what follows the last slash: in "/d/a.iso" that slash is at 2, so the name
    // starts at 3. Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    status.fileName = Shown(path.substr(path.find_last_of('/') + 1), secrets, kWholeText);
  }
  for (const std::string& follower : call.followedBy)
    if (IsAria2Gid(follower)) status.followedBy.push_back(follower);
  return status;
}

// The answer's "result", or how the answer fails to have one.
template <typename T>
std::optional<Json> ResultOf(std::string_view body, const std::vector<std::string>& secrets,
                             Aria2Parsed<T>& parsed) {
  parsed.reply = Aria2Reply::notJsonRpc;
  // The cheap size test comes first, then the scan, and only then the recursive parser.
  if (body.size() > kLargestAnswer || NestsTooDeep(body)) return std::nullopt;
  Json answer = Json::parse(body, nullptr, false);
  if (!answer.is_object()) return std::nullopt;
  // An "error" key wins even when a "result" stands beside it. An error that is no object counts
  // as one with an empty message.
  if (const auto failure = answer.find("error"); failure != answer.end()) {
    const std::string message = failure->is_object() ? StringOr(*failure, "message") : "";
    parsed.reply = message == aria2::kUnauthorized ? Aria2Reply::refused : Aria2Reply::error;
    if (parsed.reply == Aria2Reply::error) parsed.message = Shown(message, secrets);
    return std::nullopt;
  }
  const auto result = answer.find("result");
  if (result == answer.end()) return std::nullopt;
  // A result exists, but its shape is still for the caller to judge; the reply stays `unexpected`
  // unless the caller sets a value or another reply.
  parsed.reply = Aria2Reply::unexpected;
  return std::move(*result);
}

// Runs `read`, which fills the answer; a parser error of any kind (nlohmann
// throws on the wrong type, the allocator on no memory) is an unexpected one.
template <typename T, typename Read>
Aria2Parsed<T> Guarded(Read read) {
  Aria2Parsed<T> parsed;
  try {
    read(parsed);
  } catch (...) {
    // Drops whatever `read` had filled in before it threw, the value above all, or the line after
    // the catch would call it a result.
    parsed = {};
    parsed.reply = Aria2Reply::unexpected;
  }
  if (parsed.value) parsed.reply = Aria2Reply::result;
  return parsed;
}

}  // namespace

bool IsAria2Gid(std::string_view text) {
  return !text.empty() && text.size() <= 16 &&
         text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

Aria2Parsed<std::vector<Aria2Status>> ParseTellStatusAnswer(
    std::string_view body, const std::vector<std::string>& gids,
    const std::vector<std::string>& secrets) {
  using Statuses = std::vector<Aria2Status>;
  return Guarded<Statuses>([&](Aria2Parsed<Statuses>& parsed) {
    const RawMulticall answer =
        ReadMulticallStatuses(body, gids.size(), kDeepestNesting, kLargestAnswer);
    parsed.reply = Aria2Reply::notJsonRpc;
    if (!answer.json) return;
    if (answer.error.present) {
      const std::string& message = answer.errorMessage.TextOr();
      parsed.reply = message == aria2::kUnauthorized ? Aria2Reply::refused : Aria2Reply::error;
      if (parsed.reply == Aria2Reply::error) parsed.message = Shown(message, secrets);
      return;
    }
    if (!answer.hasResult) return;
    parsed.reply = Aria2Reply::unexpected;
    // Rows carry meaning by position, so with 3 gids and 2 rows none can be matched with certainty
    // and the whole answer is refused.
    if (!answer.resultIsArray || answer.resultSize != gids.size()) return;
    Statuses statuses;
    statuses.reserve(gids.size());
    for (std::size_t i = 0; i < gids.size(); ++i) {
      const RawCall& call = answer.calls[i];
      // Each call answers [status] or, on its own failure, an error object.
      if (call.shape == RawCall::Shape::failure && call.message.present) {
        const std::string& message = call.message.TextOr();
        // A refused secret in one row refuses the whole answer; the statuses gathered so far are
        // dropped, since the value is set only after the loop.
        if (message == aria2::kUnauthorized) {
          parsed.reply = Aria2Reply::refused;
          return;
        }
        Aria2Status missing;
        // The gid comes from the question, as an error row is matched to its download by index
        // alone.
        missing.gid = DisplayText(gids[i]);
        missing.state = Aria2State::missing;
        missing.errorMessage = Shown(message, secrets);
        statuses.push_back(std::move(missing));
        continue;
      }
      // A row of another shape is that row's error; the others still count.
      std::optional<Aria2Status> status;
      if (call.shape == RawCall::Shape::status) status = StatusFrom(call, gids[i], secrets);
      if (!status) {
        Aria2Status unreadable;
        unreadable.gid = DisplayText(gids[i]);
        unreadable.state = Aria2State::unreadable;
        statuses.push_back(std::move(unreadable));
        continue;
      }
      statuses.push_back(std::move(*status));
    }
    parsed.value = std::move(statuses);
  });
}

Aria2Parsed<std::vector<Aria2Parsed<std::string>>> ParseBatchAnswer(
    std::string_view body, const std::vector<Aria2ItemShape>& shapes,
    const std::vector<std::string>& secrets) {
  using Items = std::vector<Aria2Parsed<std::string>>;
  return Guarded<Items>([&](Aria2Parsed<Items>& parsed) {
    const auto result = ResultOf(body, secrets, parsed);
    if (!result || !result->is_array() || result->size() != shapes.size()) return;
    Items items(shapes.size());
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      const Json& answer = (*result)[i];
      Aria2Parsed<std::string>& item = items[i];
      item.reply = Aria2Reply::unexpected;
      // Each call answers [value] or, on its own failure, an error object.
      if (answer.is_object()) {
        const std::string message = StringOr(answer, "message");
        if (message == aria2::kUnauthorized) {
          parsed.reply = Aria2Reply::refused;
          return;
        }
        // A code without a message is still an error, with empty words. An object with neither
        // stays `unexpected`.
        if (answer.contains("message") || answer.contains("code")) {
          item.reply = Aria2Reply::error;
          item.message = Shown(message, secrets);
        }
        continue;
      }
      if (!answer.is_array() || answer.size() != 1 || !answer.front().is_string()) continue;
      const std::string& value = answer.front().get_ref<const std::string&>();
      // An `ok` call must answer exactly "OK", and a `gid` call 1 to 16 hex digits. A value that
      // does not fit leaves only this item `unexpected`.
      const bool fits = shapes[i] == Aria2ItemShape::ok ? value == "OK" : IsAria2Gid(value);
      if (!fits) continue;
      item.reply = Aria2Reply::result;
      item.value = value;
    }
    parsed.value = std::move(items);
  });
}

Aria2Parsed<std::string> ParseGidAnswer(std::string_view body,
                                        const std::vector<std::string>& secrets) {
  return Guarded<std::string>([&](Aria2Parsed<std::string>& parsed) {
    const auto result = ResultOf(body, secrets, parsed);
    // If this fails, the reply stays as ResultOf left it: `refused`, `error`, `notJsonRpc`, or
    // `unexpected` for a result that is no gid.
    if (result && result->is_string() && IsAria2Gid(result->get_ref<const std::string&>()))
      parsed.value = result->get<std::string>();
  });
}

Aria2Parsed<std::string> ParseVersionAnswer(std::string_view body,
                                            const std::vector<std::string>& secrets) {
  return Guarded<std::string>([&](Aria2Parsed<std::string>& parsed) {
    const auto result = ResultOf(body, secrets, parsed);
    if (!result || !result->is_object()) return;
    const std::string version = StringOr(*result, "version");
    // A missing, empty or non-string version still counts as a result, so a caller sees that aria2
    // answered.
    parsed.value = version.empty() ? std::string("unknown") : Shown(version, secrets);
  });
}

}  // namespace tessaly
