#pragma once
// --wait: follows the files handed to the aria2 daemon until every one has
// completed or failed, through the follower both front ends share (ends heard
// as aria2 announces them; the rows still running asked about once a second),
// with progress bars on a terminal once the batch has ended. A paused
// download ends the wait for it, and so does a waiting one while none of them
// has run or ended for a few refreshes: nothing here would move them on.
//
// Downloads are followed from their hand-off on, while the batch still runs,
// and each is forgotten once its wait is over: a completed one leaves a
// count, a failed one its line. Memory grows with the downloads still
// running, not with the length of the list.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/progress_bars.h"
#include "handoff/aria2_follower.h"

namespace tessaly::cli {

struct FollowedDownload {
  std::string pageAddress;  // for the failure line
  std::string gid;
  std::string name;         // UTF-8
  std::uint64_t epoch = 0;  // the follower's Epoch() before the hand-off
};

class DownloadWait {
 public:
  // Bars go to `barsFd` when it is a terminal's descriptor (-1: none).
  DownloadWait(Aria2Follower& aria2, std::FILE* err, int barsFd);
  ~DownloadWait();
  DownloadWait(const DownloadWait&) = delete;
  DownloadWait& operator=(const DownloadWait&) = delete;

  // Follows a handed-off download from now on; may be called from any thread.
  void Add(FollowedDownload download);
  // After the last Add: true when every download completed. Each one that
  // did not gets one line on `err` with its state, in the order they were
  // added. With a bound, the wait ends after about that long from now.
  bool Finish(std::optional<std::chrono::seconds> bound = std::nullopt);

 private:
  struct Open {
    std::size_t index = 0;  // in the order added
    FollowedDownload download;
    Aria2Status last;  // what it showed last
  };
  struct Failed {
    std::size_t index = 0;
    std::string line;
  };

  void Follow();
  // One refresh of the open downloads, drawn once the batch has ended; false
  // once aria2 is taken to be gone.
  bool Refresh(bool drawing);
  void Fail(const Open& open);

  Aria2Follower& aria2_;
  std::FILE* err_;
  std::optional<ProgressBars> bars_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Open> incoming_;  // added, not yet taken by the follower thread
  std::size_t added_ = 0;
  bool batchEnded_ = false;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  bool stopping_ = false;
  bool over_ = false;  // the follower thread is done: no more is followed

  // The follower thread's own, read by Finish once it is over.
  std::thread thread_;
  std::vector<Open> open_;
  std::vector<Failed> failed_;
  int failedRefreshes_ = 0;
  int stillRefreshes_ = 0;
  bool lost_ = false;  // aria2 was given up, for this reason
  std::string lostReason_;
  bool timeUp_ = false;
};

}  // namespace tessaly::cli
