#pragma once
// --wait: follows the files handed to the aria2 daemon until every one has
// completed or failed, through the follower both front ends share (ends heard
// as aria2 announces them; the rows still running asked about once a second),
// with progress bars on a terminal. A paused download ends the wait for it,
// and so does a waiting one while none of them has run or ended for a few
// refreshes: nothing here would move them on.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "handoff/aria2_follower.h"

namespace tessaly::cli {

struct FollowedDownload {
  std::string pageAddress;  // for the failure line
  std::string gid;
  std::string name;         // UTF-8
  std::uint64_t epoch = 0;  // the follower's Epoch() before the hand-off
};

// True when every download completed. Each one that did not gets one line on
// `err` with its state; bars go to `barsFd` when it is a terminal's
// descriptor (-1: none). With a bound, the wait ends after about that long.
bool WaitForDownloads(Aria2Follower& aria2, const std::vector<FollowedDownload>& downloads,
                      std::FILE* err, int barsFd,
                      std::optional<std::chrono::seconds> bound = std::nullopt);

}  // namespace tessaly::cli
