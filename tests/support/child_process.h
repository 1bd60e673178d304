#pragma once
// A child program for tests, started without a shell and ended by its own
// process id. Every wait is bounded.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::testing {

struct ChildOptions {
  std::vector<std::string> environment;  // "NAME=value" entries; empty: this process's own
  std::string directory;                 // empty: this process's own
  std::string outputFile;                // standard output and error; empty: /dev/null
};

class ChildProcess {
 public:
  ChildProcess() = default;
  // Starts argv[0] (looked up on PATH); an unstarted child when that fails.
  ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options = {});
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  bool Running();
  // The exit status once the child has ended within `longest` (128 + the
  // signal for a child that a signal ended), nothing while it still runs.
  std::optional<int> Wait(std::chrono::milliseconds longest);
  void Signal(int number);
  // SIGTERM, a bounded wait, then SIGKILL; the child is reaped in every case.
  void Stop();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Runs `command` with /bin/sh -c and waits for it (up to `longest`; then it is
// killed and the answer is -1).
int RunShell(const std::string& command, const ChildOptions& options,
             std::chrono::milliseconds longest);

}  // namespace tessaly::testing
