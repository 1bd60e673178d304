#pragma once
// A stand-in for aria2's JSON-RPC interface on loopback: it answers getVersion, addUri,
// tellStatus, pause, unpause, remove and removeDownloadResult, alone or in
// system.multicall, as aria2 does, lets a test put a download in any state at
// once, and records every call and every request it was sent.

#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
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
  // The length new downloads get (1 MiB unless set); an active one is half
  // done, a paused one a quarter.
  void SetNewLength(std::uint64_t bytes);
  // aria2.addUri answers this error instead of a gid, when not empty.
  void RefuseAdding(const std::string& message);
  // Requests with tellStatus calls are never answered (until the stand-in goes).
  void StallRefreshes();
  // From now on a magnet link's addUri makes a metadata download, as aria2
  // does; once it is complete, its status is followed by (`followedBy`) a
  // new download in this state, named so, as the torrent's would be.
  void FollowMagnets(const std::string& state, const std::string& name);
  // The download a metadata download is followed by; "" while none is.
  std::string FollowerOf(const std::string& gid) const;
  // How many tellStatus calls asked about the download.
  int StatusAsksOf(const std::string& gid) const;
  // Puts a download in a state at once ("" forgets it).
  void SetState(const std::string& gid, const std::string& state);
  // The HTTP requests it was sent.
  int Requests() const;

  std::string StateOf(const std::string& gid) const;  // "" once forgotten
  std::string LastGid() const;
  // The URI list of each addUri that made a download, in order.
  std::vector<nlohmann::json> AddedUris() const;
  // The options object of each of them ({} when it had none).
  std::vector<nlohmann::json> AddedOptions() const;
  // Every method called, in order; the calls inside a system.multicall each
  // count as their own.
  std::vector<std::string> Calls() const;
  int CountOf(const std::string& method) const;
  // The HTTP requests that carried at least one call of the method.
  int RequestsWith(const std::string& method) const;
  // Both counts of the method, read at one moment.
  struct Tally {
    int requests = 0;  // as RequestsWith
    int calls = 0;     // as CountOf
  };
  Tally TallyOf(const std::string& method) const;

 private:
  void Answer(const RecordedRequest& request, Connection& connection);
  // One call's result, or its error object (holding "code").
  nlohmann::json Call(const std::string& method, const nlohmann::json& params);
  // Makes a gid for a new download in the state.
  std::string Made(const std::string& state);
  // A metadata download that is complete gets its follower.
  void FollowIfComplete(const std::string& gid);

  mutable std::mutex mutex_;
  std::string newState_ = "active";
  std::string refusal_;
  bool stallRefreshes_ = false;
  int nextGid_ = 0x1000;
  std::map<std::string, std::string> states_;  // gid to state
  std::uint64_t newLength_ = 1 << 20;
  std::map<std::string, std::string> names_;  // gid to the "out" it was added with
  std::map<std::string, std::uint64_t> lengths_;
  std::vector<std::string> calls_;
  std::vector<nlohmann::json> added_;
  std::vector<nlohmann::json> addedOptions_;
  std::map<std::string, int> requestsWith_;
  std::map<std::string, int> statusAsks_;  // gid to tellStatus calls about it
  std::string magnetFollowerState_;        // "" while magnet links make plain downloads
  std::string magnetFollowerName_;
  std::map<std::string, std::string> followerOf_;  // a metadata download's gid to its follower's;
                                                   // "" until it has one
  LoopbackServer server_;                          // last: it stops answering before the rest goes
};

}  // namespace tessaly::testing
