// The downloads window with many rows, against a stand-in aria2 on loopback:
// - the longest the window's thread stays busy (the longest gap between
//   ticks of a 1 ms timer) while 1,000 rows are sent, refreshed and paused,
//   and how many requests pausing all of them takes.
#include <QAbstractItemView>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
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

// The longest gap between ticks of a 1 ms timer on the window's thread.
class GapMeter {
 public:
  GapMeter() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start();
    last_ = Clock::now();
  }
  // The longest gap since the last call, in ms.
  double Take() {
    Tick();
    const double longest = longest_;
    longest_ = 0;
    return longest;
  }

 private:
  void Tick() {
    const auto now = Clock::now();
    longest_ = std::max(longest_, std::chrono::duration<double, std::milli>(now - last_).count());
    last_ = now;
  }
  QTimer timer_;
  Clock::time_point last_;
  double longest_ = 0;
};

// Runs the event loop until every row shows the word, checking every 20 ms;
// false after the time.
bool WaitForAll(DownloadsWindow& window, const char* word, std::chrono::seconds longest) {
  const QString wanted = QString::fromUtf8(word);
  const auto deadline = Clock::now() + longest;
  int from = 0;  // rows before it showed the word already
  while (Clock::now() < deadline) {
    const auto until = Clock::now() + std::chrono::milliseconds(20);
    while (Clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (from < window.RowCount() && window.CellText(from, DownloadsWindow::kState) == wanted)
      ++from;
    if (from == window.RowCount()) return true;
  }
  return false;
}

void Pump(std::chrono::milliseconds time) {
  const auto until = Clock::now() + time;
  while (Clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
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
    double sendGap = 0, refreshGap = 0, pauseGap = 0, untilActive = 0;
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
    const double longest = std::max({sendGap, refreshGap, pauseGap});
    state.SetIterationTime(longest / 1000);
    state.counters["send_ms"] = sendGap;
    state.counters["refresh_ms"] = refreshGap;
    state.counters["pause_ms"] = pauseGap;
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
