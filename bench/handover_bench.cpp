// Handing an address to the window already open: a whole `tessaly ADDRESS`
// process, from its start to its exit, against a Qt program that only
// connects to the window's local socket, writes the same request and reads
// the window's answer. Both run while a real window (offscreen) listens, in a
// runtime folder of their own.
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/ratio_reporter.h"
#include "instance/channel_place.h"

extern char** environ;

namespace tessaly {
namespace {

// A Thunder link, as a browser hands it over: taken without any exchange.
constexpr char kLink[] = "thunder://QUFodHRwOi8vMTI3LjAuMC4xOjEvcmVwb3J0LnBkZlpa";

pid_t Spawn(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// The program's exit status, or -1.
int Run(const std::vector<std::string>& words) {
  const pid_t pid = Spawn(words);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The window the hand-overs go to, for the whole run.
struct OpenWindow {
  OpenWindow() {
    char folder[] = "/tmp/tessaly-handover.XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    runtime = folder;
    setenv("XDG_RUNTIME_DIR", folder, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    socket = ChannelPath().value_or("");
    pid = Spawn({TESSALY_PATH});
    // The window answers once it is up; its socket queues until then.
    for (int tries = 0; pid > 0 && tries < 200 && !Listening(); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~OpenWindow() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    std::error_code ignored;
    if (!runtime.empty()) std::filesystem::remove_all(runtime, ignored);
  }
  bool Listening() const {
    return pid > 0 && HandToOpenWindow(socket, {}).outcome == tessaly::HandOver::acknowledged;
  }

  pid_t pid = -1;
  std::string runtime;
  std::string socket;
};

OpenWindow& Window() {
  static OpenWindow window;
  return window;
}

void HandOver(benchmark::State& state, const std::vector<std::string>& words) {
  if (!Window().Listening()) {
    state.SkipWithError("no window listens");
    return;
  }
  for (auto _ : state)
    if (Run(words) != 0) state.SkipWithError("the hand-over did not end with status 0");
}

void HandOverToOpenWindow(benchmark::State& state) { HandOver(state, {TESSALY_PATH, kLink}); }

void Baseline_HandOverToOpenWindow(benchmark::State& state) {
  HandOver(state, {MINIMAL_HANDOVER_PATH, Window().socket, kLink});
}

TESSALY_BENCHMARK_PAIR(HandOverToOpenWindow, ->Unit(benchmark::kMillisecond)
                                                 ->UseRealTime()
                                                 ->Iterations(20)
                                                 ->Repetitions(6));
TESSALY_RATIO_TARGET(HandOverToOpenWindow, "<= 1.5");

}  // namespace
}  // namespace tessaly

TESSALY_BENCHMARK_MAIN()
