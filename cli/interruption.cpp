#include "cli/interruption.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace tessaly::cli {
namespace {

// Everything the ending reads, under one lock that the ending keeps until
// the process is gone.
struct Registry {
  std::mutex mutex;
  std::atomic<bool> ending{false};  // written under the lock, read anywhere
  int nextSlot = 0;
  std::map<int, std::string> files;
  std::map<int, pid_t> solvers;
  int drawnTerminal = -1;
  int progressTerminal = -1;
};

Registry& TheRegistry() {
  // Never destroyed: a signal may come while the program's statics go.
  static Registry* const registry = new Registry;
  return *registry;
}

const int kWatched[] = {SIGINT, SIGTERM, SIGHUP};

void WriteAll(int fd, const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t written = write(fd, text, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text += written;
    left -= static_cast<std::size_t>(written);
  }
}

[[noreturn]] void End(int signal) {
  Registry& registry = TheRegistry();
  // Held until the process is gone: a job half-way to a new file or solver
  // finishes that step (and registers it) first, and none starts after.
  registry.mutex.lock();
  registry.ending = true;
  if (registry.progressTerminal >= 0) WriteAll(registry.progressTerminal, "\r\033[K");
  if (registry.drawnTerminal >= 0) WriteAll(registry.drawnTerminal, "\033[0m\n");
  // Pictures before solvers: a file left behind stays for good.
  for (const auto& [slot, path] : registry.files) unlink(path.c_str());
  for (const auto& [slot, group] : registry.solvers) kill(-group, SIGKILL);
  _exit(signal == SIGINT ? kInterruptedExit : 128 + signal);
}

void Watch(sigset_t watched) {
  int signal = 0;
  while (sigwait(&watched, &signal) != 0) {
  }
  End(signal);
}

}  // namespace

bool StartInterruptionWatch() {
  sigset_t watched;
  if (sigemptyset(&watched) != 0) return false;
  for (const int signal : kWatched)
    if (sigaddset(&watched, signal) != 0) return false;
  if (pthread_sigmask(SIG_BLOCK, &watched, nullptr) != 0) return false;
  // A reader that went away (a closed pipe) is an error for the write, not the end.
  if (::signal(SIGPIPE, SIG_IGN) == SIG_ERR) return false;
  TheRegistry();  // made before any job can race to make it
  try {
    std::thread(Watch, watched).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

bool Ending() { return TheRegistry().ending.load(); }

void NotePictureDrawn(int terminalFd) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.drawnTerminal = terminalFd;
}

void ChangeProgressLine(int terminalFd, bool shownAfter, const std::function<void()>& write) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (registry.ending) return;
  write();
  registry.progressTerminal = shownAfter ? terminalFd : -1;
}

ScratchFile CreateScratchFile(std::string& pattern, int suffixLength) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (registry.ending) return {-1, -1, ECANCELED};
  const int fd = mkostemps(pattern.data(), suffixLength, O_CLOEXEC);
  if (fd < 0) return {-1, -1, errno};
  const int slot = registry.nextSlot++;
  registry.files.emplace(slot, pattern);
  return {fd, slot, 0};
}

void ForgetScratchFile(int slot) {
  if (slot < 0) return;
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.files.erase(slot);
}

StartedSolver StartRegisteredSolver(const std::function<pid_t()>& spawn) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (registry.ending) return {-1, -1, true};
  const pid_t group = spawn();
  if (group <= 0) return {-1, -1, false};
  const int slot = registry.nextSlot++;
  registry.solvers.emplace(slot, group);
  return {group, slot, false};
}

void ForgetSolver(int slot) {
  if (slot < 0) return;
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.solvers.erase(slot);
}

}  // namespace tessaly::cli
