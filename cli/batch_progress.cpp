#include "cli/batch_progress.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "cli/interruption.h"
#include "cli/terminal_output.h"
#include "text/utf8.h"
#include "translation/translation.h"
#include "web/thread.h"

namespace tessaly::cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);  // at most ten a second
// The rate changes while the counts stand still (a slow address, a person
// typing): it is brought up to date this often all the same.
constexpr auto kRateEvery = std::chrono::seconds(1);
// A batch that ends at once (one address, a quick answer) draws nothing.
constexpr auto kFirstDrawAfter = std::chrono::milliseconds(250);
// Back to the line's first column and everything on it cleared.
constexpr const char* kEraseLine = "\r\x1b[K";

std::string RateText(double perSecond) {
  if (!std::isfinite(perSecond) || perSecond < 0) return "?";
  if (perSecond >= 1e6) return ">999999";
  char text[16];
  std::snprintf(text, sizeof text, perSecond < 10 ? "%.1f" : "%.0f", perSecond);
  return text;
}

}  // namespace

std::string BatchProgressLine(const BatchTally& tally, double addressesPerSecond, int columns) {
  if (columns <= 1) return {};
  const std::size_t room = static_cast<std::size_t>(columns) - 1;
  const std::string done = std::to_string(tally.done);
  const std::string failed = std::to_string(tally.failed);
  const std::string total = tally.total ? std::to_string(*tally.total) : "?";
  const std::string rate = RateText(addressesPerSecond);
  // Longest first; under C exactly these bytes, which scripts and tests read.
  const std::string wordings[] = {
      Filled(Tr("%s of %s done, %s failed, %s addresses/s"), {done, total, failed, rate}),
      Filled(Tr("%s/%s done, %s failed, %s/s"), {done, total, failed, rate}),
      Filled(Tr("%s/%s, %s failed"), {done, total, failed}),
  };
  for (const std::string& wording : wordings)
    if (DisplayWidth(wording) <= room) return wording;
  // Only digits and ASCII signs: a byte is a column.
  return (done + "/" + total).substr(0, room);
}

BatchProgress::BatchProgress(int terminalFd) : fd_(terminalFd) {}

BatchProgress::~BatchProgress() { Finish(); }

void BatchProgress::Start() {
  if (fd_ < 0) return;
  {
    std::lock_guard lock(mutex_);
    if (started_) return;
    started_ = true;
    start_ = Clock::now();
    ticking_ = true;
  }
  if (StartThread([this] { Tick(); })) return;
  // Without the thread the line is drawn only under what is printed.
  std::lock_guard lock(mutex_);
  ticking_ = false;
}

void BatchProgress::Print(const std::function<void()>& write) {
  if (fd_ < 0) {
    write();
    return;
  }
  std::lock_guard lock(mutex_);
  Erase();
  write();
  // Drawn again in the same breath, so the line does not blink, unless that
  // would draw it more often than the bound.
  if (started_ && !finished_ && hidden_ == 0 && Clock::now() - start_ >= kFirstDrawAfter &&
      Clock::now() - lastDraw_ >= kRedrawEvery)
    Draw();
}

void BatchProgress::Count(bool failed) {
  std::lock_guard lock(mutex_);
  ++tally_.done;
  if (failed) ++tally_.failed;
  dirty_ = true;
}

void BatchProgress::ListEnded(std::uint64_t total) {
  std::lock_guard lock(mutex_);
  tally_.total = total;
  dirty_ = true;
}

void BatchProgress::Hide() {
  std::lock_guard lock(mutex_);
  ++hidden_;
  Erase();
}

void BatchProgress::Show() {
  std::lock_guard lock(mutex_);
  if (hidden_ > 0) --hidden_;
  dirty_ = true;
}

void BatchProgress::Finish() {
  std::unique_lock lock(mutex_);
  Erase();
  finished_ = true;
  changed_.notify_all();
  changed_.wait(lock, [&] { return !ticking_; });
}

void BatchProgress::Erase() {
  if (!shown_) return;
  ChangeProgressLine(fd_, false, [&] { WriteShown(fd_, kEraseLine); });
  shown_ = false;
}

void BatchProgress::Draw() {
  const auto now = Clock::now();
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double rate = seconds > 0 ? static_cast<double>(tally_.done) / seconds : std::nan("");
  const std::string line = BatchProgressLine(tally_, rate, TerminalColumns(fd_));
  // A terminal too narrow for any of it gets nothing, not even the erasing.
  if (!line.empty()) {
    // Not once the program is ending: the ending has erased it for good.
    ChangeProgressLine(fd_, true, [&] {
      WriteShown(fd_, kEraseLine + line);
      shown_ = true;
    });
  }
  lastDraw_ = now;
  dirty_ = false;
}

void BatchProgress::Tick() {
  std::unique_lock lock(mutex_);
  while (!finished_) {
    changed_.wait_for(lock, kRedrawEvery);
    if (finished_) break;
    const auto now = Clock::now();
    const bool due = dirty_ || !shown_ || now - lastDraw_ >= kRateEvery;
    if (due && hidden_ == 0 && now - start_ >= kFirstDrawAfter && now - lastDraw_ >= kRedrawEvery)
      Draw();
  }
  // Under the lock: Finish cannot return (and the object go) before this is seen.
  ticking_ = false;
  changed_.notify_all();
}

CaptchaAnswer HiddenWhileAsking::Answer(const CaptchaQuestion& question) {
  progress_.Hide();
  CaptchaAnswer answer = inner_.Answer(question);
  progress_.Show();
  return answer;
}

}  // namespace tessaly::cli
