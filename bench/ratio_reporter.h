#pragma once
// Benchmarks here are judged as ratios against a baseline measured in the same
// run, never as absolute times. A benchmark named "X/arg" is paired with
// "Baseline_X/arg"; after the run each pair's time ratio is printed.

#include <benchmark/benchmark.h>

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
        seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-48s %8s   %s\n", "ratio against its baseline", "ratio", "target");
    for (const auto& [name, time] : seconds_) {
      if (name.rfind("Baseline_", 0) == 0) continue;
      auto baseline = seconds_.find("Baseline_" + name);
      if (baseline == seconds_.end() || baseline->second <= 0) continue;
      const auto target = Targets().find(name.substr(0, name.find('/')));
      std::printf("%-48s %8.2f   %s\n", name.c_str(), time / baseline->second,
                  target == Targets().end() ? "" : target->second.c_str());
    }
  }

 private:
  std::map<std::string, double> seconds_;
};

inline int RunWithRatios(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace tessaly::bench

#define TESSALY_RATIO_TARGET(name, target) \
  static const tessaly::bench::TargetNote name##Target(#name, target)

#define TESSALY_BENCHMARK_MAIN() \
  int main(int argc, char** argv) { return tessaly::bench::RunWithRatios(argc, argv); }
