#include "cli/interruption.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

namespace tessaly::cli {
namespace {

constexpr int kSlots = 128;  // above the most jobs that may run at once

struct ScratchSlot {
  std::atomic<bool> claimed{false};  // owned by a registration
  std::atomic<bool> used{false};     // path complete: the handler may remove it
  char path[PATH_MAX] = {};
};

std::array<ScratchSlot, kSlots> gScratch;
std::array<std::atomic<pid_t>, kSlots> gSolvers{};
std::atomic<int> gDrawnTerminal{-1};
std::atomic<int> gProgressTerminal{-1};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free &&
              std::atomic<int>::is_always_lock_free);

void WriteAll(int fd, const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t written = write(fd, text, left);
    if (written <= 0) return;
    text += written;
    left -= static_cast<std::size_t>(written);
  }
}

void OnInterrupt(int signal) {
  if (const int progress = gProgressTerminal.load(); progress >= 0) WriteAll(progress, "\r\033[K");
  const int terminal = gDrawnTerminal.load();
  if (terminal >= 0) WriteAll(terminal, "\033[0m\n");
  for (auto& solver : gSolvers)
    if (const pid_t group = solver.load(); group > 0) kill(-group, SIGKILL);
  for (ScratchSlot& slot : gScratch)
    if (slot.used.load()) unlink(slot.path);
  _exit(signal == SIGINT ? kInterruptedExit : 128 + signal);
}

}  // namespace

bool InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  if (sigemptyset(&action.sa_mask) != 0) return false;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    if (sigaction(signal, &action, nullptr) != 0) return false;
  // A reader that went away (a closed pipe) is an error for the write, not the end.
  return ::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
}

void NotePictureDrawn(int terminalFd) { gDrawnTerminal.store(terminalFd); }

void NoteProgressLine(int terminalFd) { gProgressTerminal.store(terminalFd); }

int RegisterScratchFile(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    ScratchSlot& slot = gScratch[i];
    // Claimed first, published once the path is whole: the handler reads
    // only published paths.
    if (!slot.claimed.compare_exchange_strong(expected, true)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.used.store(true);
    return i;
  }
  return -1;
}

void ForgetScratchFile(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  gScratch[slot].used.store(false);
  gScratch[slot].claimed.store(false);
}

int RegisterSolver(pid_t processGroup) {
  for (int i = 0; i < kSlots; ++i) {
    pid_t expected = 0;
    if (gSolvers[i].compare_exchange_strong(expected, processGroup)) return i;
  }
  return -1;
}

void ForgetSolver(int slot) {
  if (slot >= 0 && slot < kSlots) gSolvers[slot].store(0);
}

}  // namespace tessaly::cli
