#pragma once
// A loopback server in keep-alive mode that answers every request with the
// same JSON body, or not at all while it is set to stay silent: aria2's RPC
// server as a client of it sees one. It counts the connections it accepted,
// so a client that reuses its connection is seen making one.

#include <atomic>
#include <string>
#include <vector>

#include "tests/support/loopback_server.h"

namespace tessaly::testing {

class KeepAliveServer {
 public:
  explicit KeepAliveServer(std::string answer);

  // "http://127.0.0.1:<port><path>"
  std::string Url(std::string_view path = "/") const { return server_.Url(path); }
  int Connections() const { return server_.Accepted(); }
  std::vector<RecordedRequest> Requests() const { return server_.Requests(); }
  // While silent, requests are read and recorded but never answered.
  void SetSilent(bool silent) { silent_ = silent; }

 private:
  std::string answer_;
  std::atomic<bool> silent_{false};
  // Last: its threads use the members above until it is destroyed.
  LoopbackServer server_;
};

}  // namespace tessaly::testing
