#include "handoff/aria2_client.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <utility>

#include "handoff/utf8.h"
#include "web/timed_request.h"

namespace tessaly {
namespace {

using Json = nlohmann::json;

constexpr std::size_t kLargestAnswer = 4 << 20;
// nlohmann's parser and destructor recurse per level of nesting; a hostile
// answer must not exhaust the stack.
constexpr int kDeepestNesting = 32;
constexpr std::size_t kLongestQuotedMessage = 200;

bool NestsTooDeep(std::string_view body) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (inString) {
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

// aria2's own words, as one short printable line.
std::string OneLine(std::string_view text) {
  std::string out;
  for (const char c : text.substr(0, kLongestQuotedMessage)) {
    const auto code = static_cast<unsigned char>(c);
    out += code < 0x20 || code == 0x7F ? ' ' : c;
  }
  if (text.size() > kLongestQuotedMessage) out += "...";
  return IsValidUtf8(out) ? out : "(not UTF-8)";
}

// The HTTP status of a raw header block, 0 when it has none.
int StatusOf(std::string_view headers) {
  const std::size_t blank = headers.find(' ');
  if (headers.substr(0, 5) != "HTTP/" || blank == std::string_view::npos) return 0;
  int status = 0;
  const std::string_view digits = headers.substr(blank + 1, 3);
  std::from_chars(digits.data(), digits.data() + digits.size(), status);
  return status;
}

std::optional<std::uint64_t> Number(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return 0;  // aria2 leaves some keys out for some states
  if (!it->is_string()) return std::nullopt;
  const std::string& text = it->get_ref<const std::string&>();
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::string StringOr(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool IsGid(const Json& value) {
  if (!value.is_string()) return false;
  const std::string& gid = value.get_ref<const std::string&>();
  return !gid.empty() && gid.size() <= 16 &&
         gid.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

std::optional<Aria2Status> StatusFrom(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  Aria2Status status;
  status.gid = StringOr(object, "gid");
  status.status = StringOr(object, "status");
  const auto total = Number(object, "totalLength");
  const auto completed = Number(object, "completedLength");
  const auto speed = Number(object, "downloadSpeed");
  if (!total || !completed || !speed || status.status.empty()) return std::nullopt;
  status.totalLength = *total;
  status.completedLength = *completed;
  status.downloadSpeed = *speed;
  status.errorMessage = OneLine(StringOr(object, "errorMessage"));
  const auto files = object.find("files");
  if (files != object.end() && files->is_array() && !files->empty() && files->front().is_object()) {
    status.path = StringOr(files->front(), "path");
    status.fileName = status.path.substr(status.path.find_last_of('/') + 1);
  }
  return status;
}

class Call {
 public:
  Call(const Aria2Endpoint& endpoint, int timeoutSeconds)
      : endpoint_(endpoint), timeoutSeconds_(timeoutSeconds) {}

  Json Params(Json rest) const {
    Json params = Json::array();
    if (!endpoint_.secret.empty()) params.push_back("token:" + endpoint_.secret);
    for (Json& item : rest) params.push_back(std::move(item));
    return params;
  }

  // The "result" of the call, or the reason there is none in `error`.
  std::optional<Json> Run(const std::string& method, const Json& params, std::string& error) const {
    const Json request = {
        {"jsonrpc", "2.0"}, {"id", "tessaly"}, {"method", method}, {"params", params}};
    Text address(endpoint_.rpcUrl);
    Text headers;
    ExchangeOutcome outcome;
    const Bytes body = TimedRequest(address, {.method = 1,
                                              .extraHeaders = "Content-Type: application/json\r\n",
                                              .body = Bytes(request.dump()),
                                              .timeoutSeconds = timeoutSeconds_,
                                              .responseHeaders = &headers,
                                              // The body holds the secret: it goes
                                              // to the address given and nowhere else.
                                              .followRedirects = false,
                                              .outcome = &outcome,
                                              .cookieStore = false});
    const std::string where = " at " + endpoint_.rpcUrl;
    if (outcome.end == ExchangeEnd::timedOut) {
      error = "aria2" + where + " did not answer within " + std::to_string(timeoutSeconds_) + " s";
      return std::nullopt;
    }
    if (outcome.end == ExchangeEnd::stopped) {
      error = "the request to aria2 was stopped";
      return std::nullopt;
    }
    const int status = outcome.status != 0 ? outcome.status : StatusOf(headers.view());
    if (outcome.end == ExchangeEnd::couldNotConnect || outcome.end == ExchangeEnd::blankAddress ||
        status == 0) {
      error = "cannot reach aria2" + where + " (is aria2c running with --enable-rpc?)";
      return std::nullopt;
    }
    if (body.view().size() > kLargestAnswer || NestsTooDeep(body.view())) {
      error = "aria2" + where + " gave an answer that is not JSON-RPC";
      return std::nullopt;
    }
    // A file's list of addresses is the bulk of a status and is never read:
    // it is skipped rather than built.
    const Json::parser_callback_t skipUris = [](int, Json::parse_event_t event, Json& parsed) {
      return event != Json::parse_event_t::key || parsed != "uris";
    };
    Json answer = Json::parse(body.view(), skipUris, false);
    if (answer.is_object() && answer.contains("error")) {
      const Json& failure = answer["error"];
      const std::string message =
          failure.is_object() ? StringOr(failure, "message") : std::string();
      error = message == "Unauthorized"
                  ? "aria2" + where + " refused the secret (Unauthorized)"
                  : "aria2: " + (message.empty() ? std::string("error") : OneLine(message));
      return std::nullopt;
    }
    if (status >= 400) {
      error = "aria2" + where + " answered HTTP " + std::to_string(status);
      return std::nullopt;
    }
    if (!answer.is_object() || !answer.contains("result")) {
      error = "aria2" + where + " gave an answer that is not JSON-RPC";
      return std::nullopt;
    }
    // Moved, not copied: a refresh of many rows is a large tree.
    return std::move(answer["result"]);
  }

 private:
  const Aria2Endpoint& endpoint_;
  int timeoutSeconds_;
};

// Runs `work`, which fills the answer, and makes sure nothing escapes: no
// exception, no secret in the error text.
template <typename T, typename Work>
Aria2Answer<T> Guarded(const Aria2Endpoint& endpoint, Work work) {
  Aria2Answer<T> answer;
  try {
    work(answer);
  } catch (...) {
    answer = {};
    answer.error = "the request to aria2 could not be made";
  }
  if (!answer.ok() && answer.error.empty()) answer.error = "aria2 gave an unexpected answer";
  if (answer.ok()) answer.error.clear();
  if (!endpoint.secret.empty()) {
    for (std::size_t at = answer.error.find(endpoint.secret); at != std::string::npos;
         at = answer.error.find(endpoint.secret, at))
      answer.error.replace(at, endpoint.secret.size(), "***");
  }
  return answer;
}

Aria2Answer<std::string> GidCall(const Aria2Endpoint& endpoint, int timeoutSeconds,
                                 const char* method, const std::string& gid) {
  return Guarded<std::string>(endpoint, [&](Aria2Answer<std::string>& answer) {
    if (!IsGid(Json(gid))) {
      answer.error = "not an aria2 download id: " + OneLine(gid);
      return;
    }
    const Call call(endpoint, timeoutSeconds);
    const auto result = call.Run(method, call.Params(Json::array({gid})), answer.error);
    if (result && IsGid(*result)) answer.value = result->get<std::string>();
  });
}

}  // namespace

Aria2Client::Aria2Client(Aria2Endpoint endpoint, int timeoutSeconds)
    : endpoint_(std::move(endpoint)), timeoutSeconds_(timeoutSeconds) {}

Aria2Answer<std::string> Aria2Client::AddUri(const HandoffRecord& record, bool paused) const {
  return Guarded<std::string>(endpoint_, [&](Aria2Answer<std::string>& answer) {
    // JSON carries UTF-8 only; another byte would reach aria2 changed.
    for (const std::string* field : {&record.address, &record.referer, &record.userAgent,
                                     &record.cookies, &record.fileName, &endpoint_.downloadDir}) {
      if (!IsValidUtf8(*field)) {
        answer.error = "the download holds bytes that aria2 cannot be given (not UTF-8)";
        return;
      }
    }
    Json options = {
        {"referer", record.referer}, {"user-agent", record.userAgent}, {"out", record.fileName}};
    if (!record.cookies.empty()) options["header"] = Json::array({"Cookie: " + record.cookies});
    if (!endpoint_.downloadDir.empty()) options["dir"] = endpoint_.downloadDir;
    // aria2c's own --pause does not hold back downloads added over RPC (1.36).
    if (paused) options["pause"] = "true";
    const Call call(endpoint_, timeoutSeconds_);
    const auto result =
        call.Run("aria2.addUri", call.Params(Json::array({Json::array({record.address}), options})),
                 answer.error);
    if (result && IsGid(*result)) answer.value = result->get<std::string>();
  });
}

Aria2Answer<std::vector<Aria2Status>> Aria2Client::TellStatus(
    const std::vector<std::string>& gids) const {
  using Statuses = std::vector<Aria2Status>;
  return Guarded<Statuses>(endpoint_, [&](Aria2Answer<Statuses>& answer) {
    if (gids.empty()) {
      answer.value = Statuses();
      return;
    }
    const Call call(endpoint_, timeoutSeconds_);
    const Json keys = {"gid",           "status",       "totalLength", "completedLength",
                       "downloadSpeed", "errorMessage", "files"};
    Json calls = Json::array();
    for (const std::string& gid : gids)
      calls.push_back(
          {{"methodName", "aria2.tellStatus"}, {"params", call.Params(Json::array({gid, keys}))}});
    // The token goes inside each call; multicall itself takes none.
    const auto result = call.Run("system.multicall", Json::array({calls}), answer.error);
    if (!result) return;
    if (!result->is_array() || result->size() != gids.size()) return;
    Statuses statuses;
    for (std::size_t i = 0; i < gids.size(); ++i) {
      const Json& item = (*result)[i];
      // Each call answers [status] or, on its own failure, an error object.
      if (item.is_object() && item.contains("message")) {
        const std::string message = StringOr(item, "message");
        if (message == "Unauthorized") {
          answer.error = "aria2 at " + endpoint_.rpcUrl + " refused the secret (Unauthorized)";
          return;
        }
        Aria2Status unknown;
        unknown.gid = gids[i];
        unknown.errorMessage = OneLine(message);
        statuses.push_back(std::move(unknown));
        continue;
      }
      if (!item.is_array() || item.size() != 1) return;
      auto status = StatusFrom(item.front());
      if (!status) return;
      statuses.push_back(std::move(*status));
    }
    answer.value = std::move(statuses);
  });
}

Aria2Answer<std::string> Aria2Client::Version() const {
  return Guarded<std::string>(endpoint_, [&](Aria2Answer<std::string>& answer) {
    const Call call(endpoint_, timeoutSeconds_);
    const auto result = call.Run("aria2.getVersion", call.Params(Json::array()), answer.error);
    if (!result || !result->is_object()) return;
    const std::string version = StringOr(*result, "version");
    answer.value = version.empty() ? std::string("unknown") : OneLine(version);
  });
}

Aria2Answer<std::string> Aria2Client::Pause(const std::string& gid) const {
  return GidCall(endpoint_, timeoutSeconds_, "aria2.pause", gid);
}

Aria2Answer<std::string> Aria2Client::Unpause(const std::string& gid) const {
  return GidCall(endpoint_, timeoutSeconds_, "aria2.unpause", gid);
}

Aria2Answer<std::string> Aria2Client::Remove(const std::string& gid) const {
  return GidCall(endpoint_, timeoutSeconds_, "aria2.remove", gid);
}

}  // namespace tessaly
