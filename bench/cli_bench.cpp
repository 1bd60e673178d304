// tessaly-cli against its floors in the same run:
// - 50 addresses of a service that answers each request 50 ms late, resolved
//   with a solver and --jobs 4, against the same 50 with --jobs 1;
// - start-up of `tessaly-cli --version`, against a minimal program linked
//   with the same libraries;
// - peak memory of a list of 100,000 addresses on standard input, against a
//   list of 10. The lines hold a zero byte, so each is a bad address, answered
//   without the network: what is measured is the reading and the keeping of
//   results, which must not grow with the list;
// - a batch of real addresses against the demo service (no delay, a solver
//   that costs next to nothing, --jobs 8): the time per address and the peak
//   memory of a list of 10,000, against those of a list of 100.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/picture_key.h"
#include "bench/ratio_reporter.h"
#include "demo/demo_files.h"
#include "demo/demo_service.h"
#include "image/captcha_image.h"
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

// The batch at scale. The list cycles through the service's 100 numbered
// files, so the 16 addresses a batch of 8 jobs holds at once never share a
// file. The recorder files each captcha's code under its picture's key for
// the benchmark's solver (bench_solver), which removes it once read.
//
// The long list has 10,000 addresses, not 100,000: on a 2-core machine
// shared with other builds, 100,000 took 17 minutes (10.3 ms an address, at
// a load of 9 to 10), too long for one run of every benchmark; 10,000 take
// one to three. Measured once that way, 100,000 against 100 gave a peak of
// 26.6 against 25.1 MiB (1.06) and 4.7 against 5.3 ms of CPU an address.
constexpr std::size_t kShortList = 100;
constexpr std::size_t kLongList = 10'000;
constexpr int kScaleJobs = 8;

struct ScaleService {
  cli::testing::ScratchDir codes;
  cli::testing::ScratchDir lists;
  demo::DemoService service;

  ScaleService() {
    service.SetCaptchaObserver([this](const demo::IssuedCaptcha& captcha) {
      Bytes jpeg;
      if (!ReencodeImage(Bytes(captcha.png), 2, {}, &jpeg)) return;
      const std::string path =
          codes.path() + "/" + bench::PictureKey(jpeg.view().data(), jpeg.view().size()).text;
      // Renamed into place: the solver never finds half a code.
      std::ofstream(path + ".tmp") << captcha.code << "\n";
      std::rename((path + ".tmp").c_str(), path.c_str());
    });
    service.Start();
  }

  std::string List(std::size_t count) {
    const std::vector<demo::DemoFile>& files = demo::NumberedDemoFiles();
    std::string pages;
    for (std::size_t i = 0; i < count; ++i)
      pages += "http://" + service.Host() + "/file/" + files[i % files.size()].id + "\n";
    return lists.Write("pages-" + std::to_string(count) + ".txt", pages);
  }
};

ScaleService& TheScaleService() {
  static ScaleService* service = new ScaleService();
  return *service;
}

struct ScaleRun {
  double secondsPerAddress = 0;
  double cpuSecondsPerAddress = 0;  // tessaly-cli's and its solvers'
  long peakKiB = 0;
};

// One run of the whole list; none when an address was not resolved.
std::optional<ScaleRun> RunAtScale(std::size_t count) {
  ScaleService& scale = TheScaleService();
  const std::string list = scale.List(count);
  const std::string report = scale.lists.path() + "/peak";
  const auto start = std::chrono::steady_clock::now();
  const int status =
      Run({CHILD_PEAK_PATH, report, TESSALY_CLI_PATH, "--retries", "0", "--jobs",
           std::to_string(kScaleJobs), "--captcha-command", BENCH_SOLVER_PATH, "--input", list},
          {"TESSALY_SERVICE_HOST=" + scale.service.Host(),
           std::string(bench::kCodeDirVariable) + "=" + scale.codes.path()});
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  int exitCode = -1;
  ScaleRun run;
  double cpuSeconds = -1;
  std::ifstream(report) >> exitCode >> run.peakKiB >> cpuSeconds;
  if (status != 0 || exitCode != 0 || run.peakKiB <= 0 || cpuSeconds < 0) return std::nullopt;
  run.secondsPerAddress = took.count() / static_cast<double>(count);
  run.cpuSecondsPerAddress = cpuSeconds / static_cast<double>(count);
  return run;
}

// The median of each figure over a list's runs.
ScaleRun Median(std::vector<ScaleRun> runs) {
  const auto median = [&runs](auto field) {
    std::sort(runs.begin(), runs.end(),
              [field](const ScaleRun& a, const ScaleRun& b) { return a.*field < b.*field; });
    return runs[runs.size() / 2].*field;
  };
  ScaleRun middle;
  middle.secondsPerAddress = median(&ScaleRun::secondsPerAddress);
  middle.cpuSecondsPerAddress = median(&ScaleRun::cpuSecondsPerAddress);
  middle.peakKiB = median(&ScaleRun::peakKiB);
  return middle;
}

// Each list's figures, kept for the peak benchmarks, which report the same runs.
std::map<std::size_t, ScaleRun>& ScaleFigures() {
  static std::map<std::size_t, ScaleRun> figures;
  return figures;
}

// The "time" of an iteration is the time per address, the median over `runs`
// runs of the list. The short list is run five times: one run takes half a
// second, and one connection that the service's full listen queue drops on
// a busy machine (its SYN is sent again a second later) can triple it.
void TimePerAddress(benchmark::State& state, std::size_t count, int runs) {
  for (auto _ : state) {
    std::vector<ScaleRun> measured;
    for (int i = 0; i < runs; ++i) {
      const std::optional<ScaleRun> run = RunAtScale(count);
      if (!run) {
        state.SkipWithError("an address was not resolved");
        return;
      }
      measured.push_back(*run);
    }
    const ScaleRun figures = Median(measured);
    ScaleFigures()[count] = figures;
    state.SetIterationTime(figures.secondsPerAddress);
    state.counters["peak_KiB"] = static_cast<double>(figures.peakKiB);
    // Less swayed by other work on the machine than the time itself.
    state.counters["cpu_ms_per_address"] = figures.cpuSecondsPerAddress * 1000;
  }
}

void BatchTimePerAddress(benchmark::State& state) { TimePerAddress(state, kLongList, 1); }
void Baseline_BatchTimePerAddress(benchmark::State& state) { TimePerAddress(state, kShortList, 5); }

// The peak of the runs above, in MiB shown as ms, so the ratio printed is
// that of the two lists' peaks.
void PeakOfRuns(benchmark::State& state, std::size_t count) {
  const auto figures = ScaleFigures().find(count);
  for (auto _ : state) {
    if (figures == ScaleFigures().end()) {
      state.SkipWithError("no run of this list was measured");
      return;
    }
    state.SetIterationTime(static_cast<double>(figures->second.peakKiB) / 1024 / 1000);
    state.counters["peak_KiB"] = static_cast<double>(figures->second.peakKiB);
  }
}

void BatchPeak(benchmark::State& state) { PeakOfRuns(state, kLongList); }
void Baseline_BatchPeak(benchmark::State& state) { PeakOfRuns(state, kShortList); }

// Registered in this order: the peaks report the runs of the times.
TESSALY_BENCHMARK_PAIR(
    BatchTimePerAddress, ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1));
TESSALY_BENCHMARK_PAIR(BatchPeak, ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1));

// At least 3.6 times faster.
TESSALY_RATIO_TARGET(ParallelBatch, "<= 0.278");
TESSALY_RATIO_TARGET(CliStartUp, "<= 1.5");
TESSALY_RATIO_TARGET(AddressListPeak, "<= 1.5");
TESSALY_RATIO_TARGET(BatchTimePerAddress, "<= 1.3");
TESSALY_RATIO_TARGET(BatchPeak, "<= 1.5");

}  // namespace
}  // namespace tessaly

TESSALY_BENCHMARK_MAIN()
