// The downloads window with many rows, against a stand-in aria2 on loopback:
// - the longest the window's thread stays busy (the longest gap between
//   ticks of a 1 ms timer) while 1,000 rows are sent, refreshed and paused,
//   and how many requests pausing all of them takes.
#include <QAbstractItemView>
#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "bench/aria2_stand_in.h"
#include "bench/ratio_reporter.h"
#include "ui/downloads_window.h"

namespace tessaly {
namespace {

using Clock = std::chrono::steady_clock;

HandoffRecord Record(int i) {
  HandoffRecord record;
  record.address = "http://files.localhost/file-" + std::to_string(i) + ".bin";
  record.referer = "http://files.localhost/page";
  record.userAgent = "Tessaly-bench";
  record.fileName = "file-" + std::to_string(i) + ".bin";
  return record;
}

// The longest gap between ticks of a 1 ms timer on the window's thread, and
// the most processor time the thread used within one gap: on a machine
// shared with other work the gap also holds the time the thread waited for a
// processor, which its own time does not.
class GapMeter {
 public:
  struct Gaps {
    double wallMs = 0;
    double cpuMs = 0;
  };
  GapMeter() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start();
    lastWall_ = Clock::now();
    lastCpu_ = ThreadCpuMs();
  }
  // The longest gaps since the last call.
  Gaps Take() {
    Tick();
    const Gaps longest = longest_;
    longest_ = {};
    return longest;
  }

 private:
  static double ThreadCpuMs() {
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return 0;
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
  }
  void Tick() {
    const auto wall = Clock::now();
    const double cpu = ThreadCpuMs();
    longest_.wallMs = std::max(
        longest_.wallMs, std::chrono::duration<double, std::milli>(wall - lastWall_).count());
    longest_.cpuMs = std::max(longest_.cpuMs, cpu - lastCpu_);
    lastWall_ = wall;
    lastCpu_ = cpu;
  }
  QTimer timer_;
  Clock::time_point lastWall_;
  double lastCpu_ = 0;
  Gaps longest_;
};

// Runs the window's event loop for the time; it sleeps between events.
void Pump(std::chrono::milliseconds time) {
  QEventLoop loop;
  QTimer::singleShot(time, &loop, &QEventLoop::quit);
  loop.exec();
}

// Runs the event loop until every row shows the word, checking every 20 ms;
// false after the time.
bool WaitForAll(DownloadsWindow& window, const char* word, std::chrono::seconds longest) {
  const QString wanted = QString::fromUtf8(word);
  const auto deadline = Clock::now() + longest;
  int from = 0;  // rows before it showed the word already
  while (Clock::now() < deadline) {
    Pump(std::chrono::milliseconds(20));
    while (from < window.RowCount() && window.CellText(from, DownloadsWindow::kState) == wanted)
      ++from;
    if (from == window.RowCount()) return true;
  }
  return false;
}

QPushButton* Button(QWidget& window, const char* caption) {
  for (QPushButton* button : window.findChildren<QPushButton*>())
    if (button->text() == QString::fromUtf8(caption)) return button;
  return nullptr;
}

constexpr int kManyRows = 1000;

void ThousandRowsWindowThread(benchmark::State& state) {
  for (auto _ : state) {
    bench::Aria2StandIn aria2;
    if (!aria2.Start()) return state.SkipWithError("the stand-in did not start");
    GapMeter::Gaps sendGap, refreshGap, pauseGap;
    double untilActive = 0, sendLoop = 0;
    int pauseRequests = 0;
    {
      DownloadsWindow window(Aria2Endpoint{aria2.RpcUrl(), "s", ""});
      window.resize(800, 600);
      window.show();
      GapMeter meter;
      Pump(std::chrono::milliseconds(50));
      meter.Take();
      const auto start = Clock::now();
      for (int i = 0; i < kManyRows; ++i) window.Send(Record(i));
      sendLoop = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      if (!WaitForAll(window, "下载中", std::chrono::seconds(60)))
        return state.SkipWithError("the rows did not all become active");
      untilActive = std::chrono::duration<double>(Clock::now() - start).count();
      sendGap = meter.Take();
      Pump(std::chrono::milliseconds(3100));  // three refreshes
      refreshGap = meter.Take();
      const int before = aria2.RequestsWith("aria2.pause");
      window.findChild<QAbstractItemView*>()->selectAll();
      Button(window, "暂停")->click();
      if (!WaitForAll(window, "已暂停", std::chrono::seconds(60)))
        return state.SkipWithError("the rows were not all paused");
      pauseGap = meter.Take();
      pauseRequests = aria2.RequestsWith("aria2.pause") - before;
    }
    const double longest = std::max({sendGap.wallMs, refreshGap.wallMs, pauseGap.wallMs});
    state.SetIterationTime(longest / 1000);
    state.counters["send_ms"] = sendGap.wallMs;
    state.counters["send_cpu_ms"] = sendGap.cpuMs;
    state.counters["send_loop_ms"] = sendLoop;
    state.counters["refresh_ms"] = refreshGap.wallMs;
    state.counters["refresh_cpu_ms"] = refreshGap.cpuMs;
    state.counters["pause_ms"] = pauseGap.wallMs;
    state.counters["pause_cpu_ms"] = pauseGap.cpuMs;
    state.counters["all_active_s"] = untilActive;
    state.counters["pause_requests"] = pauseRequests;
  }
}

// The time shown is the longest gap of the three stages (target at most 16 ms).
BENCHMARK(ThousandRowsWindowThread)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false);

}  // namespace
}  // namespace tessaly

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  return tessaly::bench::RunWithRatios(argc, argv);
}
