#pragma once
// A client for aria2's JSON-RPC interface: hands a record to the engine and
// follows its downloads. Every call is one timed JSON POST (PostJson) over the
// process's connection cache, so calls reuse a connection aria2 left open;
// every failure comes back as a one-line text, never thrown. Any thread may
// call at any time.
// Neither the secret nor the RPC address's user info appears in any text this
// client gives out, and aria2's own words come out safe to show (DisplayText).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "handoff/aria2_failure.h"
#include "handoff/aria2_status.h"
#include "handoff/handoff_record.h"
#include "web/post_json.h"

namespace tessaly {

struct Aria2Endpoint {
  std::string rpcUrl;       // "http://127.0.0.1:6800/jsonrpc"
  std::string secret;       // empty: aria2 runs without --rpc-secret
  std::string downloadDir;  // empty: aria2's own --dir
};

// The JSON-RPC methods the client calls.
enum class Aria2Method {
  addUri,
  tellStatus,
  multicall,
  getVersion,
  pause,
  unpause,
  remove,
  removeDownloadResult,
};

// The method's name on the wire ("aria2.addUri", "system.multicall").
const char* Aria2MethodName(Aria2Method method);

// Why a call gave no value: in English for a terminal, and as a value that
// each front end says in its own language.
struct Aria2Reason {
  std::string error;                          // one line, set exactly when there is no value
  Aria2Failure failure = Aria2Failure::none;  // likewise
  std::string aria2Words;                     // aria2's own words, safe to show, for `aria2Error`
  int httpStatus = 0;                         // for `httpError`
  int timeoutSeconds = 0;                     // for `timedOut`
  // The RPC address as a front end may show it beside its words: without its
  // user info, secrets masked, safe to show. Set with every failure of a call.
  std::string shownAddress;

  void Set(Aria2Failure why, std::string line) {
    failure = why;
    error = std::move(line);
  }
};

// A value, or the reason there is none.
template <typename T>
struct Aria2Answer : Aria2Reason {
  std::optional<T> value;
  bool ok() const { return value.has_value(); }
};

// One call on one download inside a batch: aria2.pause, unpause, remove or
// removeDownloadResult.
struct Aria2GidCall {
  Aria2Method method;
  std::string gid;
};

// A batch's answer: why the whole exchange failed, or one answer per call in
// the order asked, each with its own value or its own reason.
using Aria2BatchAnswer = Aria2Answer<std::vector<Aria2Answer<std::string>>>;

// One download a status request asks about.
struct Aria2StatusAsk {
  std::string gid;
  bool wantsName = true;  // its files are asked for too, for the name
};

class Aria2Client {
 public:
  explicit Aria2Client(Aria2Endpoint endpoint, int timeoutSeconds = 5);

  // aria2.addUri with the record's Cookie line, Referer, agent and name; the
  // answer is the download's gid. `paused`: it waits for an
  // `Aria2Method::unpause` in a Batch. aria2 saves what the address serves,
  // even a metalink or a torrent: it follows neither.
  Aria2Answer<std::string> AddUri(const HandoffRecord& record, bool paused = false) const;
  // The state of several downloads in one exchange (system.multicall of
  // aria2.tellStatus), in the order asked.
  // However many there are, each exchange stays well within aria2's default
  // request limit and the answer within the client's cap; a row aria2
  // answers in no shape of a status is that row's `unreadable`, the others
  // count. Any exchange that fails fails the whole.
  Aria2Answer<std::vector<Aria2Status>> TellStatuses(const std::vector<Aria2StatusAsk>& asks) const;
  // aria2.getVersion: the daemon's version, or why it cannot be reached.
  Aria2Answer<std::string> Version() const;
  // Any number of calls on single downloads in one exchange
  // (system.multicall). Each pause, unpause or remove answers the gid;
  // removeDownloadResult, which forgets a finished, failed or removed
  // download, answers "OK". A call whose gid is none of aria2's, or whose
  // method is no call on one download, is not sent and fails on its own; none
  // sent at all is no exchange.
  Aria2BatchAnswer Batch(const std::vector<Aria2GidCall>& calls) const;

 private:
  Aria2Endpoint endpoint_;
  int timeoutSeconds_;
};

}  // namespace tessaly
