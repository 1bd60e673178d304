#pragma once
// A client for aria2's JSON-RPC interface: hands a record to the engine and
// follows its downloads. Every call is one timed exchange over the system's
// own HTTP layer; every failure comes back as a one-line text, never thrown.
// Neither the secret nor the RPC address's user info appears in any text this
// client gives out, and aria2's own words come out safe to show (DisplayText).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "handoff/aria2_status.h"
#include "handoff/handoff_record.h"

namespace tessaly {

struct Aria2Endpoint {
  std::string rpcUrl;       // "http://127.0.0.1:6800/jsonrpc"
  std::string secret;       // empty: aria2 runs without --rpc-secret
  std::string downloadDir;  // empty: aria2's own --dir
};

// A value, or the reason there is none.
template <typename T>
struct Aria2Answer {
  std::optional<T> value;
  std::string error;  // one line, set exactly when there is no value
  bool ok() const { return value.has_value(); }
};

class Aria2Client {
 public:
  explicit Aria2Client(Aria2Endpoint endpoint, int timeoutSeconds = 5);

  // aria2.addUri with the record's Cookie line, Referer, agent and name; the
  // answer is the download's gid. `paused`: it waits for Unpause. aria2 saves
  // what the address serves, even a metalink or a torrent: it follows neither.
  Aria2Answer<std::string> AddUri(const HandoffRecord& record, bool paused = false) const;
  // The state of several downloads in one exchange (system.multicall of
  // aria2.tellStatus), in the order asked.
  Aria2Answer<std::vector<Aria2Status>> TellStatus(const std::vector<std::string>& gids) const;
  // aria2.getVersion: the daemon's version, or why it cannot be reached.
  Aria2Answer<std::string> Version() const;
  Aria2Answer<std::string> Pause(const std::string& gid) const;
  Aria2Answer<std::string> Unpause(const std::string& gid) const;
  Aria2Answer<std::string> Remove(const std::string& gid) const;

 private:
  Aria2Endpoint endpoint_;
  int timeoutSeconds_;
};

}  // namespace tessaly
