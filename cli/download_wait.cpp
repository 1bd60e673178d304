#include "cli/download_wait.h"

#include <algorithm>
#include <chrono>
#include <optional>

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

}  // namespace

DownloadWait::DownloadWait(Aria2Follower& aria2, std::FILE* err, int barsFd)
    : aria2_(aria2), err_(err) {
  if (barsFd >= 0) bars_.emplace(barsFd);
  try {
    thread_ = std::thread([this] { Follow(); });
  } catch (...) {
    // No thread: Finish follows them all itself, once the batch has ended.
  }
}

DownloadWait::~DownloadWait() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

void DownloadWait::Add(FollowedDownload download) {
  std::lock_guard lock(mutex_);
  const std::size_t index = added_++;
  if (over_) return;  // aria2 was lost: the loss is the one line said
  incoming_.push_back({index, std::move(download), {}});
  changed_.notify_all();
}

void DownloadWait::Follow() {
  auto next = std::chrono::steady_clock::now();
  while (true) {
    bool batchEnded = false;
    {
      std::unique_lock lock(mutex_);
      // Sleeps until the next refresh; with nothing to follow, until there is.
      changed_.wait_until(lock, next, [&] {
        return stopping_ || (batchEnded_ && incoming_.empty() && open_.empty());
      });
      changed_.wait(lock, [&] {
        return stopping_ || batchEnded_ || !incoming_.empty() || !open_.empty();
      });
      if (stopping_) break;
      for (Open& open : incoming_) open_.push_back(std::move(open));
      incoming_.clear();
      // Every Add came before the end, so every download is taken by now.
      batchEnded = batchEnded_;
    }
    if (batchEnded && open_.empty()) break;
    next = std::chrono::steady_clock::now() + kRefresh;
    if (!Refresh(batchEnded)) break;
    if (batchEnded && open_.empty()) break;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    {
      std::lock_guard lock(mutex_);
      deadline = deadline_;
    }
    if (batchEnded && deadline && next > *deadline) {
      timeUp_ = true;
      break;
    }
  }
  std::lock_guard lock(mutex_);
  over_ = true;
  changed_.notify_all();
}

bool DownloadWait::Refresh(bool drawing) {
  std::vector<Aria2Followed> asked;
  asked.reserve(open_.size());
  for (const Open& open : open_)
    asked.push_back({open.download.gid, false, open.download.epoch, open.last});
  const Aria2Answer<std::vector<Aria2Status>> answer = aria2_.Refresh(asked);
  if (!answer.ok()) {
    if (++failedRefreshes_ < kFailedRefreshesToGiveUp) return true;
    lost_ = true;
    lostReason_ = Aria2FailureWords(answer);
    return false;
  }
  failedRefreshes_ = 0;
  bool anyActive = false;
  bool anyEnded = false;
  for (std::size_t k = 0; k < open_.size() && k < answer.value->size(); ++k) {
    open_[k].last = (*answer.value)[k];
    anyActive = anyActive || open_[k].last.state == Aria2State::active;
    anyEnded = anyEnded || IsFinished(open_[k].last.state);
  }
  stillRefreshes_ = anyActive || anyEnded ? 0 : stillRefreshes_ + 1;
  const bool stalled = stillRefreshes_ >= kStillRefreshesToGiveUp;
  std::vector<Open> stillOpen;
  for (Open& open : open_) {
    if (!WaitIsOver(open.last, stalled)) {
      stillOpen.push_back(std::move(open));
      continue;
    }
    if (open.last.state != Aria2State::complete) Fail(open);
  }
  open_.swap(stillOpen);
  if (drawing && bars_) {
    std::vector<std::string> names;
    std::vector<Aria2Status> statuses;
    for (const Open& open : open_) {
      names.push_back(open.download.name);
      statuses.push_back(open.last);
    }
    bars_->Draw(names, statuses);
  }
  return true;
}

void DownloadWait::Fail(const Open& open) {
  failed_.push_back({open.index, "tessaly-cli: " +
                                     Filled(Tr("%s: the download of '%s' failed: %s"),
                                            {ShownInLine(open.download.pageAddress),
                                             ShownInLine(open.download.name), Failure(open.last)}) +
                                     "\n"});
}

bool DownloadWait::Finish(std::optional<std::chrono::seconds> bound) {
  {
    std::lock_guard lock(mutex_);
    batchEnded_ = true;
    if (bound) deadline_ = std::chrono::steady_clock::now() + *bound;
    changed_.notify_all();
  }
  if (thread_.joinable()) {
    thread_.join();
  } else {
    Follow();
  }
  if (lost_) {
    Line(err_, "tessaly-cli: " +
                   Filled(Tr("lost aria2 while waiting for the downloads: %s"), {lostReason_}) +
                   "\n");
    return false;
  }
  if (timeUp_) {
    Line(err_, "tessaly-cli: " +
                   Filled(Tr("the wait ended after %s s"), {std::to_string(bound->count())}) +
                   "\n");
    for (const Open& open : open_) Fail(open);
    open_.clear();
  }
  std::sort(failed_.begin(), failed_.end(),
            [](const Failed& a, const Failed& b) { return a.index < b.index; });
  for (const Failed& failed : failed_) Line(err_, failed.line);
  return failed_.empty();
}

}  // namespace tessaly::cli
