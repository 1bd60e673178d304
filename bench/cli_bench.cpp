// tessaly-cli against its floors in the same run:
// - 50 addresses of a service that answers each request 50 ms late, resolved
//   with a solver and --jobs 4, against the same 50 with --jobs 1;
// - start-up of `tessaly-cli --version`, against a minimal program linked
//   with the same libraries;
// - peak memory of a list of 100,000 addresses on standard input, against a
//   list of 10. The lines hold a zero byte, so each is a bad address, answered
//   without the network: what is measured is the reading and the keeping of
//   results, which must not grow with the list.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "demo/demo_files.h"
#include "demo/demo_service.h"
#include "tests/cli/list_feed.h"
#include "tests/cli/solver_service.h"

extern char** environ;

namespace tessaly {
namespace {

constexpr int kAddresses = 50;
constexpr auto kServiceDelay = std::chrono::milliseconds(50);

// The service, the recorder that lets the solver know each code, and the
// list of addresses: one numbered file each, so no two jobs share a file.
struct Batch : cli::testing::SolverService {
  std::string input;

  Batch() {
    service.SetAnswerDelay(kServiceDelay);
    service.Start();
    std::string pages;
    for (int i = 0; i < kAddresses; ++i) pages += Page(demo::NumberedDemoFiles()[i].id) + "\n";
    input = scratch.Write("pages.txt", pages);
  }
};

Batch& TheBatch() {
  static Batch* batch = new Batch();
  return *batch;
}

// Runs a program with this environment plus `extra`, output to /dev/null;
// its exit status, -1 when it could not run.
int Run(std::vector<std::string> argv, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.push_back(*entry);
  environment.insert(environment.end(), extra.begin(), extra.end());
  std::vector<char*> envp;
  for (std::string& line : environment) envp.push_back(line.data());
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (std::string& argument : argv) args.push_back(argument.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void ResolveWithJobs(benchmark::State& state, int jobs) {
  Batch& batch = TheBatch();
  for (auto _ : state) {
    const int status =
        Run({TESSALY_CLI_PATH, "--json", "--retries", "0", "--jobs", std::to_string(jobs),
             "--captcha-command", batch.solver, "--input", batch.input},
            {"TESSALY_SERVICE_HOST=" + batch.service.Host()});
    if (status != 0) state.SkipWithError("an address was not resolved");
  }
}

void ParallelBatch(benchmark::State& state) { ResolveWithJobs(state, 4); }
void Baseline_ParallelBatch(benchmark::State& state) { ResolveWithJobs(state, 1); }

TESSALY_BENCHMARK_PAIR(
    ParallelBatch, ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2));

void CliStartUp(benchmark::State& state) {
  for (auto _ : state)
    if (Run({TESSALY_CLI_PATH, "--version"}) != 0) state.SkipWithError("--version failed");
}

void Baseline_CliStartUp(benchmark::State& state) {
  for (auto _ : state)
    if (Run({MINIMAL_CLI_PATH}) != 0) state.SkipWithError("the minimal program failed");
}

TESSALY_BENCHMARK_PAIR(CliStartUp, ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200));

// The "time" of an iteration is the peak memory, in MiB shown as ms, so the
// ratio printed is that of the two peaks.
void PeakForList(benchmark::State& state, std::size_t lines) {
  for (auto _ : state) {
    const cli::testing::ListFeed feed = cli::testing::FeedList(std::string("\0\n", 2), lines);
    if (feed.exitCode != 1 || feed.errLines != lines || feed.peakKiB <= 0) {
      state.SkipWithError("the bad addresses were not answered as bad");
      return;
    }
    state.SetIterationTime(static_cast<double>(feed.peakKiB) / 1024 / 1000);
    state.counters["peak_KiB"] = static_cast<double>(feed.peakKiB);
  }
}

void AddressListPeak(benchmark::State& state) { PeakForList(state, 100'000); }
void Baseline_AddressListPeak(benchmark::State& state) { PeakForList(state, 10); }

TESSALY_BENCHMARK_PAIR(AddressListPeak, ->Unit(benchmark::kMillisecond)
                                            ->UseManualTime()
                                            ->Iterations(1)
                                            ->Repetitions(3));

// 3.5 times faster.
TESSALY_RATIO_TARGET(ParallelBatch, "<= 0.286");
TESSALY_RATIO_TARGET(CliStartUp, "<= 1.5");
TESSALY_RATIO_TARGET(AddressListPeak, "<= 1.5");

}  // namespace
}  // namespace tessaly

TESSALY_BENCHMARK_MAIN()
