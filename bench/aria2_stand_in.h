#pragma once
// A stand-in for an aria2 daemon holding many downloads, on loopback: a small
// JSON-RPC server (cpp-httplib, connections kept open as aria2 keeps them)
// that answers addUri, tellStatus, pause, unpause, remove and
// removeDownloadResult, alone or in system.multicall, as aria2 does. Every
// active download moves on at each status asked, so every refresh changes
// what a window shows. It counts the requests it was sent.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace tessaly::bench {

class Aria2StandIn {
 public:
  Aria2StandIn();
  ~Aria2StandIn();
  Aria2StandIn(const Aria2StandIn&) = delete;
  Aria2StandIn& operator=(const Aria2StandIn&) = delete;

  bool Start();
  std::string RpcUrl() const;

  // Downloads made without a request, already active: their gids.
  std::vector<std::string> Add(int count);
  // The JSON-RPC body of one system.multicall of aria2.tellStatus for these
  // gids, with the keys the window asks for.
  static std::string TellStatusJson(const std::vector<std::string>& gids);

  int Requests() const;
  // Calls of this method, alone or inside a multicall.
  int CallsOf(const std::string& method) const;
  // Requests that carried at least one call of this method.
  int RequestsWith(const std::string& method) const;
  std::string StateOf(const std::string& gid) const;

 private:
  struct Download {
    std::string state;
    std::uint64_t completed = 0;
  };
  std::string Answer(const std::string& body);
  std::string MakeGid();

  mutable std::mutex mutex_;
  std::map<std::string, Download> downloads_;
  std::map<std::string, int> calls_;
  std::map<std::string, int> requestsWith_;
  int requests_ = 0;
  std::uint64_t nextGid_ = 0x2000;
  std::uint64_t startAt_ = 0;  // the new download's bytes done
  int port_ = 0;
  std::unique_ptr<httplib::Server> server_;
  std::thread listener_;
};

}  // namespace tessaly::bench
