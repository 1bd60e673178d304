#pragma once
// Benchmarks here are judged as ratios against a baseline measured in the same
// run, never as absolute times. A benchmark named "X/arg" is paired with
// "Baseline_X/arg"; after the run each pair's time ratio is printed. A
// benchmark measured in several repetitions counts by their median, so one
// repetition disturbed by the machine does not decide; run with
// --benchmark_enable_random_interleaving, the two of a pair take turns.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tessaly::bench {

// The target a ratio is held to, by benchmark name (what comes before any
// "/"), registered beside the benchmark: TESSALY_RATIO_TARGET(FetchLargeBody, "<= 1.3").
inline std::map<std::string, std::string>& Targets() {
  static std::map<std::string, std::string> targets;
  return targets;
}

struct TargetNote {
  TargetNote(const char* name, const char* target) { Targets()[name] = target; }
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        repetitions_[run.benchmark_name()].push_back(run.GetAdjustedRealTime());
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::map<std::string, double> seconds;
    for (auto& [name, times] : repetitions_) seconds[name] = Median(times);
    std::printf("\n%-48s %8s   %s\n", "ratio against its baseline", "ratio", "target");
    for (const auto& [name, time] : seconds) {
      if (name.rfind("Baseline_", 0) == 0) continue;
      auto baseline = seconds.find("Baseline_" + name);
      if (baseline == seconds.end() || baseline->second <= 0) continue;
      const auto target = Targets().find(name.substr(0, name.find('/')));
      std::printf("%-48s %8.2f   %s\n", name.c_str(), time / baseline->second,
                  target == Targets().end() ? "" : target->second.c_str());
    }
  }

 private:
  static double Median(std::vector<double>& times) {
    std::sort(times.begin(), times.end());
    const std::size_t middle = times.size() / 2;
    return times.size() % 2 == 1 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
  }

  std::map<std::string, std::vector<double>> repetitions_;  // each repetition's time, by name
};

inline int RunWithRatios(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace tessaly::bench

// Registers X and its Baseline_X with the same settings, so the two of a pair
// are always measured alike:
// TESSALY_BENCHMARK_PAIR(FetchLargeBody, ->Unit(benchmark::kMillisecond)->UseRealTime()).
#define TESSALY_BENCHMARK_PAIR(name, ...) \
  BENCHMARK(name) __VA_ARGS__;            \
  BENCHMARK(Baseline_##name) __VA_ARGS__

#define TESSALY_RATIO_TARGET(name, target) \
  static const tessaly::bench::TargetNote name##Target(#name, target)

#define TESSALY_BENCHMARK_MAIN() \
  int main(int argc, char** argv) { return tessaly::bench::RunWithRatios(argc, argv); }
