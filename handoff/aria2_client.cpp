#include "handoff/aria2_client.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "handoff/aria2_answer.h"
#include "handoff/aria2_status_request.h"
#include "handoff/aria2_vocabulary.h"
#include "handoff/display_text.h"
#include "handoff/secret_mask.h"
#include "text/utf8.h"

namespace tessaly {
namespace {

using Json = nlohmann::json;

// Everything no text of the client may show.
std::vector<std::string> SecretsOf(const Aria2Endpoint& endpoint) {
  std::vector<std::string> secrets = UserInfoSecrets(endpoint.rpcUrl);
  secrets.insert(secrets.begin(), endpoint.secret);
  return secrets;
}

class Call {
 public:
  Call(const Aria2Endpoint& endpoint, int timeoutSeconds)
      : endpoint_(endpoint),
        timeoutSeconds_(timeoutSeconds),
        secrets_(SecretsOf(endpoint)),
        where_(" at " + DisplayText(WithoutUserInfo(endpoint.rpcUrl), 200)) {}

  // aria2 expects the token as the first parameter, so it goes in before the others. With the
  // secret "abc" and one gid this gives ["token:abc", gid]; with no secret, [gid]. `rest` is a
  // copy, so its items can be moved out.
  Json Params(Json rest) const {
    Json params = Json::array();
    if (!endpoint_.secret.empty()) params.push_back("token:" + endpoint_.secret);
    for (Json& item : rest) params.push_back(std::move(item));
    return params;
  }

  const std::vector<std::string>& Secrets() const { return secrets_; }

  // The token as the first of a call's parameters, written out: `"token:...",`
  // (nothing without a secret).
  std::string TokenJson() const {
    // dump escapes quotes and backslashes in the secret. It throws on a secret that is not UTF-8,
    // which Guarded reports as notMade.
    return endpoint_.secret.empty() ? std::string()
                                    : Json("token:" + endpoint_.secret).dump() + ",";
  }

  // The answer's body, or the reason there is none in `error`.
  std::optional<std::string> Run(Aria2Method method, const Json& params, Aria2Reason& why) {
    return RunWritten(method, params.dump(), why);
  }
  // The same, with the parameters written out already.
  std::optional<std::string> RunWritten(Aria2Method method, std::string_view params,
                                        Aria2Reason& why) {
    std::string request = R"({"id":"tessaly","jsonrpc":"2.0","method":")";
    request.append(Aria2MethodName(method)).append(R"(","params":)").append(params).append("}");
    JsonAnswer answer = PostJson(endpoint_.rpcUrl, request, timeoutSeconds_);
    const ExchangeOutcome& outcome = answer.outcome;
    if (outcome.end == ExchangeEnd::timedOut) {
      why.Set(Aria2Failure::timedOut, "aria2" + where_ + " did not answer within " +
                                          std::to_string(timeoutSeconds_) + " s");
      why.timeoutSeconds = timeoutSeconds_;
      return std::nullopt;
    }
    if (outcome.end == ExchangeEnd::stopped) {
      why.Set(Aria2Failure::stopped, "the request to aria2 was stopped");
      return std::nullopt;
    }
    if (outcome.end == ExchangeEnd::certificateRejected) {
      why.Set(Aria2Failure::certificateRejected,
              "aria2" + where_ + " failed the TLS certificate check");
      return std::nullopt;
    }
    status_ = outcome.status;
    if (outcome.end == ExchangeEnd::couldNotConnect || outcome.end == ExchangeEnd::blankAddress ||
        status_ == 0) {
      why.Set(Aria2Failure::unreachable,
              "cannot reach aria2" + where_ + " (is aria2c running with --enable-rpc?)");
      return std::nullopt;
    }
    return std::move(answer.body);
  }

  // The value of a parsed answer, or the words for why there is none.
  template <typename T>
  std::optional<T> Take(Aria2Parsed<T> parsed, Aria2Reason& why) const {
    // aria2's own verdict comes first. The HTTP status matters only for an answer with neither a
    // usable result nor an error.
    switch (parsed.reply) {
      case Aria2Reply::result:
        return std::move(parsed.value);
      case Aria2Reply::refused:
        why.Set(Aria2Failure::refusedSecret,
                "aria2" + where_ + " refused the secret (Unauthorized)");
        return std::nullopt;
      case Aria2Reply::error:
        why.Set(Aria2Failure::aria2Error,
                "aria2: " + (parsed.message.empty() ? std::string("error") : parsed.message));
        // Moved only now, since the error line above is built from the same text.
        why.aria2Words = std::move(parsed.message);
        return std::nullopt;
      case Aria2Reply::notJsonRpc:
      case Aria2Reply::unexpected:
        break;
    }
    // A web page sent with status 500 is reported as httpError, the same page with status 200 as
    // notJsonRpc.
    if (status_ >= 400) {
      why.Set(Aria2Failure::httpError,
              "aria2" + where_ + " answered HTTP " + std::to_string(status_));
      why.httpStatus = status_;
    } else if (parsed.reply == Aria2Reply::notJsonRpc) {
      why.Set(Aria2Failure::notJsonRpc, "aria2" + where_ + " gave an answer that is not JSON-RPC");
    }
    // A JSON-RPC result of the wrong shape with a status below 400 gets here with no reason set;
    // Guarded supplies "unexpected".
    return std::nullopt;
  }

 private:
  const Aria2Endpoint& endpoint_;
  int timeoutSeconds_;
  std::vector<std::string> secrets_;
  std::string where_;  // " at " and the address, without its user info
  int status_ = 0;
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
    answer.Set(Aria2Failure::notMade, "the request to aria2 could not be made");
  }
  if (!answer.ok() && answer.error.empty())
    answer.Set(Aria2Failure::unexpected, "aria2 gave an unexpected answer");
  if (answer.ok()) static_cast<Aria2Reason&>(answer) = {};
  // aria2's own words were masked before they were cut; this catches a secret
  // in the client's own words, such as an address that holds it.
  answer.error = MaskSecrets(answer.error, SecretsOf(endpoint));
  if (!answer.ok())
    answer.shownAddress =
        MaskSecrets(DisplayText(WithoutUserInfo(endpoint.rpcUrl), 200), SecretsOf(endpoint));
  return answer;
}

// A call inside a batch, answered on its own: aria2's words or an odd answer
// in the item's reason, worded as a failed exchange would be.
Aria2Answer<std::string> ItemAnswer(Aria2Parsed<std::string> parsed) {
  // Does for one item what Call::Take does for a whole answer, without the HTTP status, which
  // belongs to the exchange. The message arrives masked from ParseBatchAnswer; Guarded masks only
  // the error line of the whole batch.
  Aria2Answer<std::string> answer;
  switch (parsed.reply) {
    case Aria2Reply::result:
      answer.value = std::move(parsed.value);
      return answer;
    case Aria2Reply::error:
      answer.Set(Aria2Failure::aria2Error,
                 "aria2: " + (parsed.message.empty() ? std::string("error") : parsed.message));
      answer.aria2Words = std::move(parsed.message);
      return answer;
    // ParseBatchAnswer gives no item the first two of these: a refusal fails the whole batch, and
    // an item starts out as unexpected.
    case Aria2Reply::refused:
    case Aria2Reply::notJsonRpc:
    case Aria2Reply::unexpected:
      break;
  }
  answer.Set(Aria2Failure::unexpected, "aria2 gave an unexpected answer");
  return answer;
}

// Tells which methods Batch may send and what each must answer; nullopt keeps a method out of a
// batch. A new method on one download needs its place here as well as in Aria2MethodName.
std::optional<Aria2ItemShape> ShapeOf(Aria2Method method) {
  switch (method) {
    case Aria2Method::pause:
    case Aria2Method::unpause:
    case Aria2Method::remove:
      return Aria2ItemShape::gid;
    case Aria2Method::removeDownloadResult:
      return Aria2ItemShape::ok;
    case Aria2Method::addUri:
    case Aria2Method::tellStatus:
    case Aria2Method::multicall:
    case Aria2Method::getVersion:
      break;
  }
  return std::nullopt;
}

}  // namespace

const char* Aria2MethodName(Aria2Method method) {
  switch (method) {
    case Aria2Method::addUri:
      return aria2::kAddUri.data();
    case Aria2Method::tellStatus:
      return aria2::kTellStatus.data();
    case Aria2Method::multicall:
      return aria2::kMulticall.data();
    case Aria2Method::getVersion:
      return aria2::kGetVersion.data();
    case Aria2Method::pause:
      return aria2::kPause.data();
    case Aria2Method::unpause:
      return aria2::kUnpause.data();
    case Aria2Method::remove:
      return aria2::kRemove.data();
    case Aria2Method::removeDownloadResult:
      return aria2::kRemoveDownloadResult.data();
  }
  return "";
}

Aria2Client::Aria2Client(Aria2Endpoint endpoint, int timeoutSeconds)
    : endpoint_(std::move(endpoint)), timeoutSeconds_(timeoutSeconds) {}

Aria2Answer<std::string> Aria2Client::AddUri(const HandoffRecord& record, bool paused) const {
  return Guarded<std::string>(endpoint_, [&](Aria2Answer<std::string>& answer) {
    // JSON carries UTF-8 only; another byte would reach aria2 changed.
    for (const std::string* field : {&record.address, &record.referer, &record.userAgent,
                                     &record.cookies, &record.fileName, &endpoint_.downloadDir}) {
      if (!IsValidUtf8(*field)) {
        answer.Set(Aria2Failure::notUtf8,
                   "the download holds bytes that aria2 cannot be given (not UTF-8)");
        return;
      }
    }
    // What a record leaves empty is not sent: a magnet link's has no name, and
    // aria2 names a torrent's files from its metadata.
    Json options = Json::object();
    for (const auto& [option, value] :
         {std::pair{"referer", &record.referer}, std::pair{"user-agent", &record.userAgent},
          std::pair{"out", &record.fileName}})
      if (!value->empty()) options[option] = *value;
    for (const auto& [option, value] : aria2::kNoFollowing)
      options[std::string(option)] = std::string(value);
    if (!record.cookies.empty()) options["header"] = Json::array({"Cookie: " + record.cookies});
    if (!endpoint_.downloadDir.empty()) options["dir"] = endpoint_.downloadDir;
    // aria2c's own --pause does not hold back downloads added over RPC (1.36).
    if (paused) options["pause"] = "true";
    Call call(endpoint_, timeoutSeconds_);
    const auto body =
        call.Run(Aria2Method::addUri,
                 call.Params(Json::array({Json::array({record.address}), options})), answer);
    if (body) answer.value = call.Take(ParseGidAnswer(*body, call.Secrets()), answer);
  });
}

Aria2Answer<std::vector<Aria2Status>> Aria2Client::TellStatuses(
    const std::vector<Aria2StatusAsk>& asks) const {
  using Statuses = std::vector<Aria2Status>;
  return Guarded<Statuses>(endpoint_, [&](Aria2Answer<Statuses>& answer) {
    Statuses statuses;
    statuses.reserve(asks.size());
    Call call(endpoint_, timeoutSeconds_);
    const std::string token = call.TokenJson();
    std::vector<std::string> gids;
    for (std::size_t first = 0; first < asks.size();) {
      const std::size_t count = ChunkFrom(asks, first, token.size());
      gids.clear();
      for (std::size_t i = first; i < first + count; ++i) gids.push_back(asks[i].gid);
      // The token goes inside each call; multicall itself takes none.
      const auto body = call.RunWritten(Aria2Method::multicall,
                                        StatusCallsJson(asks, first, count, token), answer);
      if (!body) return;
      auto part = call.Take(ParseTellStatusAnswer(*body, gids, call.Secrets()), answer);
      if (!part) return;
      for (Aria2Status& status : *part) statuses.push_back(std::move(status));
      first += count;
    }
    answer.value = std::move(statuses);
  });
}

Aria2Answer<std::string> Aria2Client::Version() const {
  return Guarded<std::string>(endpoint_, [&](Aria2Answer<std::string>& answer) {
    Call call(endpoint_, timeoutSeconds_);
    const auto body = call.Run(Aria2Method::getVersion, call.Params(Json::array()), answer);
    if (body) answer.value = call.Take(ParseVersionAnswer(*body, call.Secrets()), answer);
  });
}

Aria2BatchAnswer Aria2Client::Batch(const std::vector<Aria2GidCall>& calls) const {
  using Items = std::vector<Aria2Answer<std::string>>;
  return Guarded<Items>(endpoint_, [&](Aria2BatchAnswer& answer) {
    Items items(calls.size());
    Call call(endpoint_, timeoutSeconds_);
    Json inner = Json::array();
    std::vector<std::size_t> sent;  // the index in `calls` of each call sent
    std::vector<Aria2ItemShape> shapes;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      const auto shape = ShapeOf(calls[i].method);
      if (!shape) {
        items[i].Set(Aria2Failure::notMade, "not a call on one aria2 download");
      } else if (!IsAria2Gid(calls[i].gid)) {
        items[i].Set(Aria2Failure::notAGid,
                     "not an aria2 download id: " + DisplayText(calls[i].gid, 40));
      } else {
        // The token goes inside each call; multicall itself takes none.
        inner.push_back({{"methodName", Aria2MethodName(calls[i].method)},
                         {"params", call.Params(Json::array({calls[i].gid}))}});
        sent.push_back(i);
        shapes.push_back(*shape);
      }
    }
    if (sent.empty()) {
      answer.value = std::move(items);
      return;
    }
    const auto body = call.Run(Aria2Method::multicall, Json::array({inner}), answer);
    if (!body) return;
    auto parsed = call.Take(ParseBatchAnswer(*body, shapes, call.Secrets()), answer);
    if (!parsed) return;
    for (std::size_t k = 0; k < sent.size(); ++k)
      items[sent[k]] = ItemAnswer(std::move((*parsed)[k]));
    answer.value = std::move(items);
  });
}

}  // namespace tessaly
