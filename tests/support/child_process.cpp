/*
 * Starts a program with posix_spawn, follows it with non-blocking waitpid calls and ends it
 * through its process group. The constructor prepares the group, the standard streams and the
 * directory, then searches PATH itself when the name has no slash. Two fields carry the state:
 * pid_ says whether a child was started, and status_ is filled once the child is reaped or can no
 * longer be waited for. Running, Signal and Stop all depend on status_, because a reaped pid may
 * be given to an unrelated process. RunShell builds on the class for one bounded command.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <utility>

#include "tests/support/time_scale.h"

extern char** environ;

namespace tessaly::testing {
namespace {

// The result points into the given strings, so they must outlive it and stay unmodified. The
// closing null is how posix_spawn finds the end of each array.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options) {
  if (argv.empty()) return;
  std::vector<std::string> args = argv;
  std::vector<std::string> environment = options.environment;
  std::vector<char*> argPointers = Pointers(args);
  std::vector<char*> envPointers = Pointers(environment);

  // Each child leads a process group of its own, so that a signal reaches the
  // programs a shell started as well.
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return;
  // Group 0 means the child's own pid becomes the group id, which is what lets Signal address the
  // group as -pid_.
  if (posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP) != 0 ||
      posix_spawnattr_setpgroup(&attributes, 0) != 0) {
    posix_spawnattr_destroy(&attributes);
    return;
  }
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    posix_spawnattr_destroy(&attributes);
    return;
  }
  const std::string output = options.outputFile.empty() ? "/dev/null" : options.outputFile;
  // The child carries these out in the order they were added: descriptor 1 must be open before it
  // is duplicated onto 2, so both streams share one file.
  bool ready = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
               posix_spawn_file_actions_addopen(&actions, 1, output.c_str(),
                                                O_WRONLY | O_CREAT | O_APPEND, 0600) == 0 &&
               posix_spawn_file_actions_adddup2(&actions, 1, 2) == 0 &&
               // Sockets of the test's servers must not live on in the child.
               posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
  // The directory change comes after the opens, so a relative outputFile is resolved against this
  // process's directory, not the child's.
  if (ready && !options.directory.empty())
    ready = posix_spawn_file_actions_addchdir_np(&actions, options.directory.c_str()) == 0;
  // Looked up on the child's PATH when one is given, as a shell would.
  if (ready) {
    pid_t pid = -1;
    char** env = environment.empty() ? environ : envPointers.data();
    if (argv[0].find('/') == std::string::npos) {
      std::string path = "/usr/local/bin:/usr/bin:/bin";
      for (const std::string& entry : environment)
        if (entry.rfind("PATH=", 0) == 0) path = entry.substr(5);
      if (environment.empty())
        if (const char* own = getenv("PATH")) path = own;
      std::size_t from = 0;
      // With "/usr/local/bin:/usr/bin:/bin" the first colon is at 14, so the next search starts at
      // 15. The last entry has no colon, min gives the size 28, and from becomes 29, which ends
      // the loop.
      while (pid <= 0 && from <= path.size()) {
        const std::size_t colon = std::min(path.find(':', from), path.size());
        const std::string candidate = path.substr(from, colon - from) + "/" + argv[0];
        from = colon + 1;
        if (access(candidate.c_str(), X_OK) != 0) continue;
        if (posix_spawn(&pid, candidate.c_str(), &actions, &attributes, argPointers.data(), env) !=
            0)
          pid = -1;
      }
    } else if (posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, argPointers.data(), env) !=
               0) {
      pid = -1;
    }
    pid_ = pid;
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
}

ChildProcess::~ChildProcess() { Stop(); }

// The source's pid becomes -1, so its destructor does not signal or wait for a child that now
// belongs to this object.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), status_(other.status_) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The child held so far must be ended first, since its pid is overwritten below and nothing
    // could reap it afterwards.
    Stop();
    pid_ = std::exchange(other.pid_, -1);
    status_ = other.status_;
  }
  return *this;
}

// A zero wait polls once. When the child has ended, this call also reaps it and stores its status
// for later calls to Wait.
bool ChildProcess::Running() { return Started() && !Wait(std::chrono::milliseconds(0)); }

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds longest) {
  if (status_ || !Started()) return status_;
  const auto deadline = std::chrono::steady_clock::now() + longest;
  while (true) {
    int raw = 0;
    const pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      // A child that exits with 3 gives 3; one ended by SIGKILL, signal 9, gives 137.
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      return status_;
    }
    if (done < 0) {  // not our child any more: nothing left to wait for
      status_ = -1;
      return status_;
    }
    // The deadline is tested after waitpid, so even a wait of zero looks at the child once.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void ChildProcess::Signal(int number) {
  if (Started() && !status_) kill(-pid_, number);  // the child's own group
}

void ChildProcess::Stop() {
  if (!Started() || status_) return;
  Signal(SIGTERM);
  if (Wait(Scaled(std::chrono::seconds(5)))) return;
  Signal(SIGKILL);
  Wait(Scaled(std::chrono::seconds(5)));
}

int RunShell(const std::string& command, const ChildOptions& options,
             std::chrono::milliseconds longest) {
  ChildProcess shell({"/bin/sh", "-c", command}, options);
  if (!shell.Started()) return -1;
  const std::optional<int> status = shell.Wait(longest);
  if (!status) {
    // The signal goes to the whole group, so programs the shell started are ended along with it.
    shell.Signal(SIGKILL);
    shell.Wait(Scaled(std::chrono::seconds(5)));
    return -1;
  }
  return *status;
}

}  // namespace tessaly::testing
