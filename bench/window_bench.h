#pragma once
// What the window's benchmarks share: the demo service they ask, started once
// for the run, and a main that runs them in an offscreen application.

#include <QApplication>

#include "bench/ratio_reporter.h"
#include "demo/demo_service.h"

namespace tessaly::bench {

inline demo::DemoService& BenchService() {
  static demo::DemoService* service = [] {
    auto* started = new demo::DemoService();
    started->Start();
    return started;
  }();
  return *service;
}

}  // namespace tessaly::bench

#define TESSALY_WINDOW_BENCHMARK_MAIN()               \
  int main(int argc, char** argv) {                   \
    qputenv("QT_QPA_PLATFORM", "offscreen");          \
    QApplication application(argc, argv);             \
    return tessaly::bench::RunWithRatios(argc, argv); \
  }
