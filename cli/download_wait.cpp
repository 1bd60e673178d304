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
    case Aria2State::paused:
      return "it is paused in aria2 (resume it there)";
    case Aria2State::waiting:
      return "it is waiting in aria2's queue while none of these downloads moves";
    case Aria2State::active:
      return "it was still running when the wait ended";
    case Aria2State::error:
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

// Whether the wait for this download is over: it finished, or it is paused
// (nobody here will resume it), or it waits in the queue while none of the
// followed downloads runs, so nothing of this batch will make room for it.
bool WaitIsOver(const Aria2Status& status, bool anyActive) {
  return IsFinished(status.state) || status.state == Aria2State::paused ||
         (status.state == Aria2State::waiting && !anyActive);
}

bool WaitForDownloads(const Aria2Client& aria2, const std::vector<FollowedDownload>& downloads,
                      std::FILE* err, int barsFd, std::optional<std::chrono::seconds> bound) {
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
  const auto start = std::chrono::steady_clock::now();
  bool timeUp = false;
  while (true) {
    const auto next = std::chrono::steady_clock::now() + kRefresh;
    const Aria2Answer<std::vector<Aria2Status>> answer = aria2.TellStatus(gids);
    if (answer.ok()) {
      failedRefreshes = 0;
      last = *answer.value;
      if (bars) bars->Draw(names, last);
      bool anyActive = false;
      for (const Aria2Status& status : last)
        anyActive = anyActive || status.state == Aria2State::active;
      bool allEnded = true;
      for (const Aria2Status& status : last) allEnded = allEnded && WaitIsOver(status, anyActive);
      if (allEnded) break;
    } else if (++failedRefreshes >= kFailedRefreshesToGiveUp) {
      Line(err, "tessaly-cli: lost aria2 while waiting for the downloads: " + answer.error + "\n");
      return false;
    }
    if (bound && next - start > *bound) {
      timeUp = true;
      break;
    }
    std::this_thread::sleep_until(next);
  }
  if (timeUp)
    Line(err, "tessaly-cli: the wait ended after " + std::to_string(bound->count()) + " s\n");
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
