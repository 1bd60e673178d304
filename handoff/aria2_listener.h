#pragma once
// Listens to aria2's announcements on the WebSocket of its RPC port
// (ws://HOST:PORT/jsonrpc) on a thread of its own, and keeps each download's
// announced end until the follower takes it. aria2 forgets a finished
// download once more than `max-download-result` (1,000) have finished after
// it; an end heard here is known all the same.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "handoff/aria2_announcements.h"

namespace tessaly {

class Aria2Listener {
 public:
  // `rpcUrl` as the client takes it; only a plain http address has a
  // WebSocket this listener opens (https and other schemes: none).
  explicit Aria2Listener(std::string rpcUrl);
  ~Aria2Listener();
  Aria2Listener(const Aria2Listener&) = delete;
  Aria2Listener& operator=(const Aria2Listener&) = delete;

  // Connects and starts listening unless it listens already; true when it
  // listens. Blocks for at most `timeoutSeconds`; call it off the window's
  // thread.
  bool Start(int timeoutSeconds);
  // The number of the connection that has listened unbroken until now, 0 when
  // none listens. Every end announced since that connection began is known.
  std::uint64_t Epoch() const;
  // The announced end of `gid`, taken out of the store.
  std::optional<Aria2End> Take(const std::string& gid);
  // Forgets the end of `gid`, which its status showed already: taken when it
  // was heard, or not kept when it is heard later (the announcement and a
  // status answer travel apart).
  void Drop(const std::string& gid);
  // The announced end of `gid`, left in the store.
  std::optional<Aria2End> Heard(const std::string& gid) const;
  // Called on the listening thread with each end as it is heard, once it is
  // kept (or not, when dropped before); set or cleared at any time. It must not block: the next
  // announcement waits for it.
  using EndWatcher = std::function<void(const Aria2Announcement&)>;
  void Watch(EndWatcher watcher);
  // Stops listening; the ends heard stay.
  void Stop();

  // Ends kept for downloads nobody took yet (another client's, or one whose
  // hand-off answer is on its way): the oldest go first.
  static constexpr std::size_t kMostKept = 1 << 16;

 private:
  void Listen(int fd, std::string early);
  void Keep(const Aria2Announcement& announcement);
  // Under endsMutex_.
  void Store(const Aria2Announcement& announcement);

  const std::string rpcUrl_;
  std::mutex startMutex_;  // one Start at a time
  std::thread thread_;
  int wake_ = -1;  // eventfd that ends the thread's wait
  std::atomic<std::uint64_t> epoch_{0};
  std::uint64_t lastEpoch_ = 0;

  std::mutex watchMutex_;
  EndWatcher watcher_;

  mutable std::mutex endsMutex_;
  std::unordered_map<std::string, Aria2End> ends_;
  std::deque<std::string> order_;  // gids in the order heard, for the cap
  // Gids dropped before their end was heard, the oldest first; so many that
  // no late announcement outlives its place here.
  std::unordered_set<std::string> dropped_;
  std::deque<std::string> droppedOrder_;
  static constexpr std::size_t kMostDropped = 1 << 12;
};

}  // namespace tessaly
