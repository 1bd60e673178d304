#pragma once
// A real aria2c serving JSON-RPC for tests: a free loopback port, a random
// secret and a fresh download folder of its own, ended by its process id.

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temporary_folder.h"

namespace tessaly::testing {

// A loopback port that nothing listened on a moment ago.
int FreeLoopbackPort();
// Whether something accepts connections on this loopback port now.
bool AcceptsOnLoopback(int port);
// Random lower-case hex digits.
std::string RandomHex(std::size_t length);

class Aria2Daemon {
 public:
  Aria2Daemon() = default;
  ~Aria2Daemon() { Stop(); }

  // Starts aria2c and waits (bounded) until it accepts connections.
  bool Start(const std::vector<std::string>& extraOptions = {});
  void Stop() { process_.Stop(); }
  // Ends it at once, as a crash would.
  void Kill();

  std::string RpcUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/jsonrpc"; }
  const std::string& Secret() const { return secret_; }
  const std::filesystem::path& Directory() const { return downloads_.Path(); }
  // What aria2c wrote to its console, for a failing test's message.
  std::string Log() const;

 private:
  TemporaryFolder downloads_;
  TemporaryFolder work_;
  ChildProcess process_;
  int port_ = 0;
  std::string secret_;
};

}  // namespace tessaly::testing
