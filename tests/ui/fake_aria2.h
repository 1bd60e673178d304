#pragma once
// A stand-in for aria2's JSON-RPC interface on loopback: it answers addUri,
// tellStatus (in system.multicall), pause, unpause, remove and
// removeDownloadResult as aria2 does, lets a test put a download in any state
// at once, and records every call it was sent.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/loopback_server.h"

namespace tessaly::testing {

class FakeAria2 {
 public:
  FakeAria2();

  std::string RpcUrl() const { return server_.Url("/jsonrpc"); }

  // The state ("active", "paused", "complete", "error", ...) new downloads get.
  void SetNewState(const std::string& state);
  // aria2.addUri answers this error instead of a gid, when not empty.
  void RefuseAdding(const std::string& message);
  // tellStatus calls are never answered (until the stand-in goes).
  void StallRefreshes();

  std::string StateOf(const std::string& gid) const;  // "" once forgotten
  std::string LastGid() const;
  // Every method called, in order; a refresh counts as "system.multicall".
  std::vector<std::string> Calls() const;
  int CountOf(const std::string& method) const;

 private:
  void Answer(const RecordedRequest& request, Connection& connection);

  mutable std::mutex mutex_;
  std::string newState_ = "active";
  std::string refusal_;
  bool stallRefreshes_ = false;
  int nextGid_ = 0x1000;
  std::map<std::string, std::string> states_;  // gid to state
  std::vector<std::string> calls_;
  LoopbackServer server_;  // last: it stops answering before the rest goes
};

}  // namespace tessaly::testing
