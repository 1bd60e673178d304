#pragma once
// One line on a terminal's standard error while a batch runs: how many
// addresses are done, how many of them failed, of how many (once the list's
// end has been read), and how fast. It is drawn again in place at most ten
// times a second, taken off the screen before anything else is written there
// and while the captcha prompt is up, and erased for good at the end. Without
// a terminal nothing is drawn, so scripts see the same bytes as before.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "cli/captcha_answer.h"

namespace tessaly::cli {

struct BatchTally {
  std::uint64_t done = 0;              // resolved or failed
  std::uint64_t failed = 0;            // of those done
  std::optional<std::uint64_t> total;  // none until the list's end was read
};

// The line for a terminal `columns` wide, without its line end and at most
// `columns` - 1 wide, so the terminal never wraps it: the longest wording
// that fits, down to the bare counts cut at the edge; empty when no column is
// left. A rate that is no number (nothing done yet) shows as "?".
std::string BatchProgressLine(const BatchTally& tally, double addressesPerSecond, int columns);

class BatchProgress {
 public:
  // `terminalFd` is standard error's descriptor when it is a terminal, -1
  // otherwise: then every call only runs what it is given.
  explicit BatchProgress(int terminalFd);
  ~BatchProgress();
  BatchProgress(const BatchProgress&) = delete;
  BatchProgress& operator=(const BatchProgress&) = delete;

  // Starts the clock and the redraws.
  void Start();
  // Runs `write`, which writes to the terminal, with the line off the screen;
  // the line comes back under what was written.
  void Print(const std::function<void()>& write);
  // One address done.
  void Count(bool failed);
  // The list has ended after `total` addresses.
  void ListEnded(std::uint64_t total);
  // While hidden (the calls nest), the line stays off the screen.
  void Hide();
  void Show();
  // Erases the line for good and stops the redraws; before anything else
  // draws on the terminal (the download bars) or the program ends.
  void Finish();

 private:
  // The caller holds mutex_.
  void Erase();
  void Draw();
  void Tick();

  const int fd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  BatchTally tally_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
  bool shown_ = false;
  bool dirty_ = true;
  int hidden_ = 0;
  bool started_ = false;
  bool finished_ = false;
  bool ticking_ = false;  // the redrawing thread runs
};

// The captcha source that keeps the line off the screen while `inner` asks at
// the terminal.
class HiddenWhileAsking : public CaptchaSource {
 public:
  HiddenWhileAsking(CaptchaSource& inner, BatchProgress& progress)
      : inner_(inner), progress_(progress) {}
  CaptchaAnswer Answer(const CaptchaQuestion& question) override;

 private:
  CaptchaSource& inner_;
  BatchProgress& progress_;
};

}  // namespace tessaly::cli
