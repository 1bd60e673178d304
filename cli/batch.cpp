#include "cli/batch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "workflow/download_page.h"

namespace tessaly::cli {
namespace {

// Results arrive in any order; each is handed on once all before it were.
class InOrder {
 public:
  InOrder(std::size_t count, const ResultSink& sink) : results_(count), sink_(sink) {}

  void Done(std::size_t index, AddressResult result) {
    std::lock_guard lock(mutex_);
    results_[index] = std::move(result);
    while (next_ < results_.size() && results_[next_]) {
      sink_(*results_[next_]);
      results_[next_].reset();
      ++next_;
    }
  }

 private:
  std::mutex mutex_;
  std::vector<std::optional<AddressResult>> results_;
  std::size_t next_ = 0;
  const ResultSink& sink_;
};

// The service keeps one captcha per session and file, and accepts only the
// last one drawn for a file: two jobs for the same file id (the same page
// twice, or a page that did not come, whose captcha is still fetched) would
// refuse each other's answers. Such jobs take turns; the others run freely.
class FileTurns {
 public:
  std::unique_lock<std::mutex> Take(const std::string& pageAddress) {
    std::mutex* turn = nullptr;
    {
      std::lock_guard lock(mutex_);
      turn = &turns_[ParseFileId(Text(pageAddress)).str()];
    }
    return std::unique_lock(*turn);
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::mutex> turns_;  // nodes stay put while others are added
};

void WriteAll(std::FILE* stream, const std::string& text) {
  if (text.empty()) return;
  // A reader that went away is no reason to stop resolving.
  if (std::fwrite(text.data(), 1, text.size(), stream) == text.size()) std::fflush(stream);
}

}  // namespace

bool RunBatch(const std::vector<std::string>& addresses, const Settings& settings,
              CaptchaSource& answers, const BatchOptions& options, const ResultSink& sink) {
  InOrder inOrder(addresses.size(), sink);
  FileTurns fileTurns;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> allResolved{true};
  // The service hands out its session cookie with the first answer. Jobs that
  // all started without one would each get a session of their own, and the
  // shared store would swap them under each other's feet between captcha and
  // form. So the others start once the first address's captcha step is done.
  std::mutex sessionMutex;
  std::condition_variable sessionChanged;
  bool sessionReady = false;
  ResolveOptions first = options.resolve;
  first.afterFirstCaptchaStep = [&] {
    std::lock_guard lock(sessionMutex);
    sessionReady = true;
    sessionChanged.notify_all();
  };
  const auto work = [&](bool starts) {
    if (!starts) {
      std::unique_lock lock(sessionMutex);
      sessionChanged.wait(lock, [&] { return sessionReady; });
    }
    for (std::size_t index = next++; index < addresses.size(); index = next++) {
      const auto turn = fileTurns.Take(addresses[index]);
      AddressResult result =
          ResolveAddress(addresses[index], settings, answers, index == 0 ? first : options.resolve);
      HandOff(result, options.handOff);
      if (!result.Succeeded()) allResolved = false;
      inOrder.Done(index, std::move(result));
    }
  };
  const std::size_t workers =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(1, options.jobs)), addresses.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < workers; ++i) {
    // Fewer threads than asked still resolve every address.
    try {
      threads.emplace_back(work, false);
    } catch (const std::system_error&) {
      break;
    }
  }
  work(true);
  for (std::thread& thread : threads) thread.join();
  return allResolved;
}

ResultSink StreamSink(const OutputStyle& style, std::FILE* out, std::FILE* err) {
  return [style, out, err](const AddressResult& result) {
    WriteAll(err, FormatProblems(result));
    WriteAll(out, FormatResult(result, style));
  };
}

}  // namespace tessaly::cli
