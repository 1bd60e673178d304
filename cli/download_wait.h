#pragma once
// --wait: follows the files handed to the aria2 daemon until every one has
// completed or failed, asking for all of them in one exchange about once a
// second, with progress bars on a terminal.

#include <cstdio>
#include <string>
#include <vector>

#include "handoff/aria2_client.h"

namespace tessaly::cli {

struct FollowedDownload {
  std::string pageAddress;  // for the failure line
  std::string gid;
  std::string name;  // UTF-8
};

// True when every download completed. Each failure gets one line on `err`;
// bars go to `barsFd` when it is a terminal's descriptor (-1: none).
bool WaitForDownloads(const Aria2Client& aria2, const std::vector<FollowedDownload>& downloads,
                      std::FILE* err, int barsFd);

}  // namespace tessaly::cli
