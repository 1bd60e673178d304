// The downloads window with many rows, against a stand-in aria2 on loopback
// that answers like aria2 and keeps its connections open:
// - a refresh's cost per row with 1,000 rows, against its cost per row with
//   10 (from the refresh asked for to its values shown in the table);
// - one refresh of 1,000 rows, against a plain libcurl POST of the same
//   multicall over a kept connection and nlohmann's parse of its answer;
// - the longest the window's thread stays busy (the longest gap between
//   ticks of a 1 ms timer) while 1,000 rows are sent, refreshed and paused,
//   and how many requests pausing all of them takes.
#include <curl/curl.h>
#include <time.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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
    longest_.wallMs = std::max(longest_.wallMs,
                               std::chrono::duration<double, std::milli>(wall - lastWall_).count());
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
constexpr int kFewRows = 10;

// A shown window with `rows` rows sent to the stand-in, every one active.
struct Sent {
  bench::Aria2StandIn aria2;
  std::unique_ptr<DownloadsWindow> window;
  bool ready = false;

  explicit Sent(int rows) {
    if (!aria2.Start()) return;
    window = std::make_unique<DownloadsWindow>(Aria2Endpoint{aria2.RpcUrl(), "s", ""});
    window->resize(800, 600);
    window->show();
    for (int i = 0; i < rows; ++i) window->Send(Record(i));
    ready = WaitForAll(*window, "下载中", std::chrono::seconds(60));
  }
  std::vector<std::string> Gids() const {
    std::vector<std::string> gids;
    for (int row = 0; row < window->RowCount(); ++row) gids.push_back(window->Gid(row));
    return gids;
  }
  // One refresh, from asking to the values shown; its time in seconds.
  double Refresh() {
    QEventLoop loop;
    QObject::connect(window.get(), &DownloadsWindow::Refreshed, &loop, &QEventLoop::quit);
    QTimer::singleShot(std::chrono::seconds(10), &loop, &QEventLoop::quit);
    const auto start = Clock::now();
    // A refresh the window's own timer started already is waited for.
    window->RefreshNow();
    loop.exec();
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
};

void RefreshCostPerRow(benchmark::State& state, int rows) {
  Sent sent(rows);
  if (!sent.ready) return state.SkipWithError("the rows did not all become active");
  for (auto _ : state) state.SetIterationTime(sent.Refresh() / rows);
}

void RefreshPerRow(benchmark::State& state) { RefreshCostPerRow(state, kManyRows); }
void Baseline_RefreshPerRow(benchmark::State& state) { RefreshCostPerRow(state, kFewRows); }

void RefreshThousandRows(benchmark::State& state) {
  Sent sent(kManyRows);
  if (!sent.ready) return state.SkipWithError("the rows did not all become active");
  for (auto _ : state) sent.Refresh();
}

std::size_t Append(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

void Baseline_RefreshThousandRows(benchmark::State& state) {
  Sent sent(kManyRows);
  if (!sent.ready) return state.SkipWithError("the rows did not all become active");
  const std::string json = bench::Aria2StandIn::TellStatusJson(sent.Gids());
  const std::string url = sent.aria2.RpcUrl();
  CURL* easy = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  if (easy == nullptr || headers == nullptr) return state.SkipWithError("no libcurl handle");
  std::string answer;
  const bool set = curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK &&
                   curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers) == CURLE_OK &&
                   curl_easy_setopt(easy, CURLOPT_POSTFIELDS, json.c_str()) == CURLE_OK &&
                   curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Append) == CURLE_OK &&
                   curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer) == CURLE_OK;
  if (!set) state.SkipWithError("libcurl refused an option");
  for (auto _ : state) {
    answer.clear();
    if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("the POST failed");
    const auto parsed = nlohmann::json::parse(answer, nullptr, false);
    if (!parsed.is_object() || parsed["result"].size() != kManyRows)
      state.SkipWithError("the answer is not 1,000 statuses");
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(easy);
}

// The per-row pair's baseline is the same refresh with 10 rows. A time per
// row is no time to run for: the counts of refreshes are fixed.
TESSALY_BENCHMARK_PAIR(RefreshPerRow, ->Unit(benchmark::kMicrosecond)
                                          ->UseManualTime()
                                          ->Iterations(40)
                                          ->Repetitions(3));
TESSALY_BENCHMARK_PAIR(RefreshThousandRows, ->Unit(benchmark::kMillisecond)
                                                ->UseRealTime()
                                                ->Iterations(40)
                                                ->Repetitions(3));
TESSALY_RATIO_TARGET(RefreshPerRow, "<= 1.3");
TESSALY_RATIO_TARGET(RefreshThousandRows, "<= 1.3");

// The gap benchmark's figures by repetition, printed after the ratios.
std::vector<double>& LongestGaps() {
  static std::vector<double> gaps;
  return gaps;
}
std::vector<double>& PauseRequests() {
  static std::vector<double> counts;
  return counts;
}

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
    LongestGaps().push_back(longest);
    PauseRequests().push_back(pauseRequests);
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

// Shows the window with 1,000 rows against the stand-in on the desktop's
// display for a while, rows 4 to 8 paused, for a look or a screenshot:
// downloads_bench --show-window SECONDS.
int ShowWindow(int seconds) {
  Sent sent(kManyRows);
  if (!sent.ready) return 1;
  sent.window->resize(900, 640);
  auto* table = sent.window->findChild<QAbstractItemView*>();
  table->selectionModel()->select(
      QItemSelection(table->model()->index(3, 0), table->model()->index(7, 0)),
      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  Button(*sent.window, "暂停")->click();
  Pump(std::chrono::milliseconds(1500));
  Pump(std::chrono::seconds(seconds));
  return 0;
}

}  // namespace
}  // namespace tessaly

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--show-window") {
    QApplication application(argc, argv);
    return tessaly::ShowWindow(std::atoi(argv[2]));
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return 1;
  const int status = tessaly::bench::RunWithRatios(argc, argv);
  auto& gaps = tessaly::LongestGaps();
  if (!gaps.empty()) {
    std::sort(gaps.begin(), gaps.end());
    const auto& pauses = tessaly::PauseRequests();
    std::printf("\n%-48s %8.1f   %s\n", "window thread, longest gap (ms), median",
                gaps[gaps.size() / 2], "<= 16");
    std::printf("%-48s %8.0f   %s\n", "requests to pause 1,000 rows (most seen)",
                *std::max_element(pauses.begin(), pauses.end()), "1");
  }
  return status;
}
