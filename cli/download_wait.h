#pragma once
// --wait: follows the files handed to the aria2 daemon until every one has
// completed or failed, asking for all of them in one exchange about once a
// second, with progress bars on a terminal. A paused download ends the wait
// for it, and so does a waiting one while none of them runs: nothing here
// would move them on.

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "handoff/aria2_client.h"

namespace tessaly::cli {

struct FollowedDownload {
  std::string pageAddress;  // for the failure line
  std::string gid;
  std::string name;  // UTF-8
};

// True when every download completed. Each one that did not gets one line on
// `err` with its state; bars go to `barsFd` when it is a terminal's
// descriptor (-1: none). With a bound, the wait ends after about that long.
bool WaitForDownloads(const Aria2Client& aria2, const std::vector<FollowedDownload>& downloads,
                      std::FILE* err, int barsFd,
                      std::optional<std::chrono::seconds> bound = std::nullopt);

}  // namespace tessaly::cli
