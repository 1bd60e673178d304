#pragma once
// Follows downloads handed to aria2, for every front end: the downloads
// window and `tessaly-cli --aria2 --wait` ask it alike. It hears ends as aria2
// announces them over its WebSocket and asks the status of the rows still
// running, in exchanges that stay within aria2's request limit. A download
// aria2 no longer knows is called ended only by what was heard of it: one
// whose end was never seen is not called failed while the WebSocket has
// listened since before its hand-off. Without a WebSocket (a proxy in front
// of aria2, an older build) it polls as before. A download that aria2
// follows with others once it completes (a magnet link's metadata download,
// followed by the torrent's) stands for those from then on.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "handoff/aria2_client.h"
#include "handoff/aria2_listener.h"

namespace tessaly {

// The state a download is in once aria2 announced this end.
Aria2State StateOfEnd(Aria2End end);

// One followed download as a refresh asks about it.
struct Aria2Followed {
  std::string gid;
  bool wantsName = true;    // its files are asked for until it has a name
  std::uint64_t epoch = 0;  // the follower's Epoch() taken before its hand-off
  Aria2Status last;         // what it showed before (no gid before the first answer)
};

class Aria2Follower {
 public:
  explicit Aria2Follower(Aria2Endpoint endpoint, int timeoutSeconds = 5);

  const Aria2Client& Client() const { return client_; }
  // Starts hearing aria2's announcements unless it does already; blocks for
  // at most the time-out (off the window's thread). True when it hears them.
  bool Listen();
  // Taken before a hand-off and kept with the download: while it stays the
  // same, every end of that download is heard. 0: none would be.
  std::uint64_t Epoch() const { return listener_.Epoch(); }
  // Each end as aria2 announces it, on the listening thread (see
  // Aria2Listener::Watch); and an end heard already, for a download whose
  // gid came after its end did.
  void WatchEnds(Aria2Listener::EndWatcher watcher) { listener_.Watch(std::move(watcher)); }
  std::optional<Aria2End> HeardEnd(const std::string& gid) const { return listener_.Heard(gid); }

  // The new status of each row, in order. A row aria2 no longer knows is
  // `complete`, `error` or `removed` when its end was heard; it shows what it
  // showed before when its end may still be on its way; `missing` only when
  // nothing could have been heard of it. A row whose download aria2 followed
  // with another shows that one, its gid included; followed with several, it
  // shows them added up under its own gid.
  Aria2Answer<std::vector<Aria2Status>> Refresh(const std::vector<Aria2Followed>& rows);

 private:
  // The downloads a gid stands for now: itself, or those aria2 followed it with.
  std::vector<std::string> FollowersOf(const std::string& gid) const;
  // The downloads aria2 followed a gid with that are no step back: not the
  // gid itself nor one followed before (a peer may name them).
  std::vector<std::string> Onward(const std::string& gid,
                                  const std::vector<std::string>& followedBy) const;
  // A status as the row shows it, where aria2 no longer knows the download.
  void Settle(Aria2Status& status, const Aria2Followed& row, std::uint64_t epoch);

  Aria2Client client_;
  Aria2Listener listener_;
  int timeoutSeconds_;
  mutable std::mutex mutex_;
  // gid to the gids aria2 followed it with, as its status said once complete.
  std::map<std::string, std::vector<std::string>> followedBy_;
};

}  // namespace tessaly
