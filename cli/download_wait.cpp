#include "cli/download_wait.h"

#include <chrono>
#include <optional>
#include <thread>

#include "cli/aria2_words.h"
#include "cli/progress_bars.h"
#include "cli/terminal_text.h"
#include "translation/translation.h"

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
      return Tr("it was removed from aria2");
    case Aria2State::missing:
      return status.errorMessage.empty()
                 ? std::string(Tr("aria2 no longer knows it"))
                 : Filled(Tr("aria2 no longer knows it (%s)"), {status.errorMessage});
    case Aria2State::unknown:
      return Tr("aria2 reports a state this program does not know");
    case Aria2State::unreadable:
      return Tr("aria2 gave an answer about it that is not a download's status");
    case Aria2State::paused:
      return Tr("it is paused in aria2 (resume it there)");
    case Aria2State::waiting:
      return Tr("it is waiting in aria2's queue while none of these downloads moves");
    case Aria2State::active:
      return Tr("it was still running when the wait ended");
    case Aria2State::error:
    case Aria2State::complete:
      break;
  }
  return status.errorMessage.empty() ? std::string(Tr("aria2 reports an error"))
                                     : "aria2: " + status.errorMessage;
}

void Line(std::FILE* err, const std::string& text) {
  if (std::fputs(text.c_str(), err) >= 0) std::fflush(err);
}

}  // namespace

// Refreshes in a row with nothing running and nothing ending, after which a
// download waiting in aria2's queue is taken to wait for good: between two
// downloads of a long batch, a refresh may well see none running.
constexpr int kStillRefreshesToGiveUp = 3;

// Whether the wait for this download is over: it finished, or it is paused
// (nobody here will resume it), or it waits in the queue while none of the
// followed downloads has moved for a while, so nothing of this batch will
// make room for it.
bool WaitIsOver(const Aria2Status& status, bool stalled) {
  return IsFinished(status.state) || status.state == Aria2State::paused ||
         (status.state == Aria2State::waiting && stalled);
}

bool WaitForDownloads(Aria2Follower& aria2, const std::vector<FollowedDownload>& downloads,
                      std::FILE* err, int barsFd, std::optional<std::chrono::seconds> bound) {
  std::vector<std::string> names;
  if (barsFd >= 0)
    for (const FollowedDownload& download : downloads) names.push_back(download.name);
  std::optional<ProgressBars> bars;
  if (barsFd >= 0) bars.emplace(barsFd);
  int failedRefreshes = 0;
  int stillRefreshes = 0;
  // What each download showed last; only those whose wait is not over are asked.
  std::vector<Aria2Status> last(downloads.size());
  std::vector<std::size_t> open(downloads.size());
  for (std::size_t i = 0; i < open.size(); ++i) open[i] = i;
  std::vector<Aria2Followed> asked;
  const auto start = std::chrono::steady_clock::now();
  bool timeUp = false;
  while (!open.empty()) {
    const auto next = std::chrono::steady_clock::now() + kRefresh;
    asked.clear();
    for (const std::size_t i : open)
      asked.push_back({downloads[i].gid, false, downloads[i].epoch, last[i]});
    const Aria2Answer<std::vector<Aria2Status>> answer = aria2.Refresh(asked);
    if (answer.ok()) {
      failedRefreshes = 0;
      bool anyActive = false;
      bool anyEnded = false;
      for (std::size_t k = 0; k < open.size() && k < answer.value->size(); ++k) {
        last[open[k]] = (*answer.value)[k];
        anyActive = anyActive || last[open[k]].state == Aria2State::active;
        anyEnded = anyEnded || IsFinished(last[open[k]].state);
      }
      stillRefreshes = anyActive || anyEnded ? 0 : stillRefreshes + 1;
      const bool stalled = stillRefreshes >= kStillRefreshesToGiveUp;
      std::vector<std::size_t> stillOpen;
      for (const std::size_t i : open)
        if (!WaitIsOver(last[i], stalled)) stillOpen.push_back(i);
      open.swap(stillOpen);
      if (bars) bars->Draw(names, last);
      if (open.empty()) break;
    } else if (++failedRefreshes >= kFailedRefreshesToGiveUp) {
      Line(err, "tessaly-cli: " +
                    Filled(Tr("lost aria2 while waiting for the downloads: %s"),
                           {Aria2FailureWords(answer)}) +
                    "\n");
      return false;
    }
    if (bound && next - start > *bound) {
      timeUp = true;
      break;
    }
    std::this_thread::sleep_until(next);
  }
  if (timeUp)
    Line(err, "tessaly-cli: " +
                  Filled(Tr("the wait ended after %s s"), {std::to_string(bound->count())}) + "\n");
  bool allComplete = true;
  for (std::size_t i = 0; i < downloads.size(); ++i) {
    if (last[i].state == Aria2State::complete) continue;
    allComplete = false;
    Line(err, "tessaly-cli: " +
                  Filled(Tr("%s: the download of '%s' failed: %s"),
                         {ShownInLine(downloads[i].pageAddress), ShownInLine(downloads[i].name),
                          Failure(last[i])}) +
                  "\n");
  }
  return allComplete;
}

}  // namespace tessaly::cli
