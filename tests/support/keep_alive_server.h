#pragma once
// A loopback HTTP/1.1 server that keeps each connection open between answers,
// as aria2's RPC server does, and counts the connections it accepted: a client
// that reuses its connection is seen making one. Every request is answered
// with the same body, or not at all while the server is set to stay silent.
// Every wait inside it is bounded and ends when the server is destroyed.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_server.h"

namespace tessaly::testing {

class KeepAliveServer {
 public:
  explicit KeepAliveServer(std::string answer);
  ~KeepAliveServer();
  KeepAliveServer(const KeepAliveServer&) = delete;
  KeepAliveServer& operator=(const KeepAliveServer&) = delete;

  // "http://127.0.0.1:<port><path>"
  std::string Url(std::string_view path = "/") const;
  int Connections() const { return accepted_; }
  std::vector<RecordedRequest> Requests() const;
  // While silent, requests are read and recorded but never answered.
  void SetSilent(bool silent) { silent_ = silent; }

 private:
  void AcceptLoop();
  void Serve(int socket);

  std::string answer_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> silent_{false};
  std::atomic<int> accepted_{0};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
  std::vector<int> openSockets_;
  std::vector<std::thread> connections_;
};

}  // namespace tessaly::testing
