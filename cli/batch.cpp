#include "cli/batch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

#include "cli/interruption.h"
#include "cli/resolve_link.h"
#include "handoff/wrapped_link.h"
#include "web/thread.h"
#include "workflow/download_page.h"

namespace tessaly::cli {
namespace {

struct Job {
  std::size_t index = 0;
  std::string address;
};

// Hands out the list's addresses and prints the results in their order. A job
// that finished before an earlier one keeps its result here until that one is
// printed; a job takes no new address while `lookAhead` results wait so, so
// a slow address early in the list cannot make the waiting results pile up.
//
// It is also the batch's session gate. The service hands out its session
// cookie with its first answer. Jobs that all started without one would each
// get a session of their own, and the shared store would swap them under each
// other's feet between captcha and form. So one job runs alone until a
// captcha has come from the service; an address that failed before that (a
// blank one, or a page the service never answered) leaves the gate shut and
// the same job goes on to the next address.
class BatchQueue {
 public:
  BatchQueue(const AddressSource& source, std::size_t lookAhead, const ResultSink& sink)
      : source_(source), lookAhead_(lookAhead), sink_(sink) {}

  std::optional<Job> Take() {
    std::lock_guard reading(readMutex_);
    // A signal came: the program ends any moment, and nothing new starts.
    if (ended_ || Ending()) return std::nullopt;
    const std::size_t index = taken_;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return index < printed_ + lookAhead_; });
    }
    std::optional<std::string> address = source_();
    if (!address) {
      std::lock_guard lock(mutex_);
      ended_ = true;
      changed_.notify_all();
      return std::nullopt;
    }
    ++taken_;
    return Job{index, std::move(*address)};
  }

  void Done(std::size_t index, AddressResult result) {
    std::lock_guard lock(mutex_);
    if (index != printed_) {
      waiting_.emplace(index, std::move(result));
      return;
    }
    sink_(result);
    ++printed_;
    for (auto next = waiting_.begin(); next != waiting_.end() && next->first == printed_;
         next = waiting_.erase(next)) {
      sink_(next->second);
      ++printed_;
    }
    changed_.notify_all();
  }

  void OpenSessionGate() {
    std::lock_guard lock(mutex_);
    sessionOpen_ = true;
    changed_.notify_all();
  }

  // Until the gate opens, or the list ended with it shut.
  void WaitForSessionGate() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return sessionOpen_ || ended_; });
  }

 private:
  const AddressSource& source_;
  const std::size_t lookAhead_;
  const ResultSink& sink_;
  std::mutex readMutex_;  // the source and the count of addresses taken
  std::size_t taken_ = 0;
  std::mutex mutex_;  // the rest; the list's end is written under both
  std::condition_variable changed_;
  bool ended_ = false;
  std::size_t printed_ = 0;
  std::map<std::size_t, AddressResult> waiting_;
  bool sessionOpen_ = false;
};

// The service keeps one captcha per session and file, and accepts only the
// last one drawn for a file: two jobs for the same file id (the same page
// twice, or a page that did not come, whose captcha is still fetched) would
// refuse each other's answers. Such jobs take turns; the others run freely.
// A file's turn is forgotten once no job holds or waits for it.
class FileTurns {
  struct Turn {
    std::mutex mutex;
    int users = 0;
  };
  using Turns = std::map<std::string, Turn>;  // nodes stay put while others come and go

 public:
  class Held {
   public:
    Held(FileTurns& owner, Turns::iterator turn) : owner_(owner), turn_(turn) {}
    ~Held() { owner_.Release(turn_); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    FileTurns& owner_;
    Turns::iterator turn_;
  };

  Turns::iterator Take(const std::string& pageAddress) {
    Turns::iterator turn;
    {
      std::lock_guard lock(mutex_);
      turn = turns_.try_emplace(ParseFileId(Text(pageAddress)).str()).first;
      ++turn->second.users;
    }
    turn->second.mutex.lock();
    return turn;
  }

 private:
  void Release(Turns::iterator turn) {
    turn->second.mutex.unlock();
    std::lock_guard lock(mutex_);
    if (--turn->second.users == 0) turns_.erase(turn);
  }

  std::mutex mutex_;
  Turns turns_;
};

void WriteAll(std::FILE* stream, const std::string& text) {
  if (text.empty()) return;
  // A reader that went away is no reason to stop resolving.
  if (std::fwrite(text.data(), 1, text.size(), stream) == text.size()) std::fflush(stream);
}

}  // namespace

bool RunBatch(const AddressSource& addresses, const Settings& settings, CaptchaSource& answers,
              const BatchOptions& options, const ResultSink& sink) {
  const std::size_t jobs = static_cast<std::size_t>(std::max(1, options.jobs));
  BatchQueue queue(addresses, 2 * jobs, sink);
  FileTurns fileTurns;
  std::atomic<bool> allResolved{true};
  ResolveOptions resolve = options.resolve;
  resolve.captchaCame = [&queue] { queue.OpenSessionGate(); };
  const auto work = [&](bool opensTheGate) {
    if (!opensTheGate) queue.WaitForSessionGate();
    while (std::optional<Job> job = queue.Take()) {
      AddressResult result;
      if (IsWrappedLink(job->address)) {
        result = ResolveLink(job->address);
      } else {
        const FileTurns::Held turn(fileTurns, fileTurns.Take(job->address));
        result = ResolveAddress(job->address, settings, answers, resolve);
      }
      HandOff(result, options.handOff);
      if (!result.Succeeded()) allResolved = false;
      queue.Done(job->index, std::move(result));
    }
  };
  // Each job runs as a step, as the window's steps do: its exchanges run on
  // its own thread instead of being handed to a worker and waited for.
  std::mutex runningMutex;
  std::condition_variable jobEnded;
  std::size_t running = 0;
  const auto start = [&](bool opensTheGate) {
    {
      std::lock_guard lock(runningMutex);
      ++running;
    }
    const ThreadHandle started = StartThread([&, opensTheGate] {
      work(opensTheGate);
      // Under the lock: the waiter cannot leave (and take these with it)
      // before the notice is given.
      std::lock_guard lock(runningMutex);
      --running;
      jobEnded.notify_all();
    });
    if (started) return true;
    std::lock_guard lock(runningMutex);
    --running;
    return false;
  };
  // Fewer jobs than asked still resolve every address; with none started,
  // this thread does the work itself.
  if (!start(true)) {
    work(true);
  } else {
    for (std::size_t i = 1; i < jobs; ++i)
      if (!start(false)) break;
  }
  std::unique_lock lock(runningMutex);
  jobEnded.wait(lock, [&] { return running == 0; });
  return allResolved;
}

AddressSource ListSource(const std::vector<std::string>& addresses) {
  return [&addresses, next = std::size_t{0}]() mutable -> std::optional<std::string> {
    if (next == addresses.size()) return std::nullopt;
    return addresses[next++];
  };
}

ResultSink StreamSink(const OutputStyle& style, std::FILE* out, std::FILE* err) {
  return [style, out, err](const AddressResult& result) {
    WriteAll(err, FormatProblems(result));
    WriteAll(out, FormatResult(result, style));
  };
}

}  // namespace tessaly::cli
