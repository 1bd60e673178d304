#include "cli/download_wait.h"

#include <chrono>
#include <optional>
#include <thread>

#include "cli/progress_bars.h"
#include "cli/terminal_text.h"

namespace tessaly::cli {
namespace {

constexpr auto kRefresh = std::chrono::seconds(1);
// A daemon that fails this many refreshes in a row is taken to be gone.
constexpr int kFailedRefreshesToGiveUp = 3;

// Why a download that ended did not complete; its texts are already safe to
// show (the client cleaned them).
std::string Failure(const Aria2Status& status) {
  switch (status.state) {
    case Aria2State::removed:
      return "it was removed from aria2";
    case Aria2State::missing:
      return "aria2 no longer knows it" +
             (status.errorMessage.empty() ? std::string() : " (" + status.errorMessage + ")");
    case Aria2State::unknown:
      return "aria2 reports a state this program does not know";
    case Aria2State::error:
    case Aria2State::active:
    case Aria2State::waiting:
    case Aria2State::paused:
    case Aria2State::complete:
      break;
  }
  return status.errorMessage.empty() ? std::string("aria2 reports an error")
                                     : "aria2: " + status.errorMessage;
}

void Line(std::FILE* err, const std::string& text) {
  if (std::fputs(text.c_str(), err) >= 0) std::fflush(err);
}

}  // namespace

bool WaitForDownloads(const Aria2Client& aria2, const std::vector<FollowedDownload>& downloads,
                      std::FILE* err, int barsFd) {
  std::vector<std::string> gids;
  std::vector<std::string> names;
  for (const FollowedDownload& download : downloads) {
    gids.push_back(download.gid);
    names.push_back(download.name);
  }
  std::optional<ProgressBars> bars;
  if (barsFd >= 0) bars.emplace(barsFd);
  int failedRefreshes = 0;
  std::vector<Aria2Status> last;
  while (true) {
    const auto next = std::chrono::steady_clock::now() + kRefresh;
    const Aria2Answer<std::vector<Aria2Status>> answer = aria2.TellStatus(gids);
    if (answer.ok()) {
      failedRefreshes = 0;
      last = *answer.value;
      if (bars) bars->Draw(names, last);
      bool allEnded = true;
      for (const Aria2Status& status : last) allEnded = allEnded && IsFinished(status.state);
      if (allEnded) break;
    } else if (++failedRefreshes >= kFailedRefreshesToGiveUp) {
      Line(err, "tessaly-cli: lost aria2 while waiting for the downloads: " + answer.error + "\n");
      return false;
    }
    std::this_thread::sleep_until(next);
  }
  bool allComplete = true;
  for (std::size_t i = 0; i < downloads.size() && i < last.size(); ++i) {
    if (last[i].state == Aria2State::complete) continue;
    allComplete = false;
    Line(err, "tessaly-cli: " + ShownInLine(downloads[i].pageAddress) + ": the download of '" +
                  ShownInLine(downloads[i].name) + "' failed: " + Failure(last[i]) + "\n");
  }
  return allComplete;
}

}  // namespace tessaly::cli
