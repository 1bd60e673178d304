#pragma once
// Follows downloads handed to aria2, for every front end: the downloads
// window and `tessaly-cli --aria2 --wait` ask it alike. It hears ends as aria2
// announces them over its WebSocket and asks the status of the rows still
// running, in exchanges that stay within aria2's request limit. A download
// aria2 no longer knows is called ended only by what was heard of it: one
// whose end was never seen is not called failed while the WebSocket has
// listened since before its hand-off. Without a WebSocket (a proxy in front
// of aria2, an older build) it polls as before.

#include <cstdint>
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
  // nothing could have been heard of it.
  Aria2Answer<std::vector<Aria2Status>> Refresh(const std::vector<Aria2Followed>& rows);

 private:
  Aria2Client client_;
  Aria2Listener listener_;
  int timeoutSeconds_;
};

}  // namespace tessaly
