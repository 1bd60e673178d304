// A queue in the window: from Enter on a right code to the next page's
// captcha shown, against the same three requests (the confirmation, the next
// page, its captcha) made in a row with plain libcurl against the same demo
// service.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <chrono>
#include <string>
#include <vector>

#include "bench/plain_curl.h"
#include "bench/ratio_reporter.h"
#include "bench/window_bench.h"
#include "demo/demo_files.h"
#include "demo/demo_service.h"
#include "ui/tessaly_window.h"
#include "web/cookie_store.h"
#include "workflow/control_names.h"

namespace tessaly {
namespace {

using Clock = std::chrono::steady_clock;

// Each repetition walks a fresh queue of this many pages, one per iteration
// and the last page's captcha.
constexpr int kPagesWalked = 20;

demo::DemoService& Service() { return bench::BenchService(); }

std::string ServiceOrigin() { return "http://" + Service().Host(); }
std::string FileId(int page) { return std::to_string(2001 + page); }
std::string PageUrl(int page) { return ServiceOrigin() + "/file/" + FileId(page); }

double Seconds(Clock::duration elapsed) { return std::chrono::duration<double>(elapsed).count(); }

void EnterToNextCaptcha(benchmark::State& state) {
  ClearCookieStore();
  TessalyWindow program(Settings{.serviceHost = Text(Service().Host())}, [] {});
  program.Window().show();
  auto* captchaBox =
      program.Window().findChild<QLineEdit*>(QString::fromUtf8(controls::kCaptchaBox.data()));
  std::vector<std::string> pages;
  for (int page = 0; page <= kPagesWalked; ++page) pages.push_back(PageUrl(page));
  program.TakeAddresses(pages);
  // Wakes the waits below now and then, so a page that never comes ends the run.
  QTimer heartbeat;
  heartbeat.start(100);
  const auto captchaShown = [&](std::size_t row) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
    for (;;) {
      const EntryState now = program.Walker().Queue().At(row).state;
      if (now == EntryState::waitingForCode) return true;
      if (now == EntryState::failed || Clock::now() > deadline) return false;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
  };
  if (!captchaShown(0)) {
    state.SkipWithError("the first captcha did not come");
    return;
  }
  std::size_t row = 0;
  for (auto _ : state) {
    captchaBox->setText(QString::fromStdString(Service().LastCaptchaCode()));
    const Clock::time_point start = Clock::now();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(captchaBox, &enter);
    if (!captchaShown(row + 1)) {
      state.SkipWithError("the next page's captcha did not come");
      break;
    }
    state.SetIterationTime(Seconds(Clock::now() - start));
    if (!program.Walker().Queue().At(row).Resolved()) {
      state.SkipWithError("the page did not resolve");
      break;
    }
    ++row;
  }
}

void Baseline_EnterToNextCaptcha(benchmark::State& state) {
  CURLSH* cookies = bench::CookieShare();
  if (cookies == nullptr) {
    state.SkipWithError("no cookie share");
    return;
  }
  const std::string confirmUrl = ServiceOrigin() + "/guest_loginV2.php";
  const auto captchaUrl = [](int page) {
    return ServiceOrigin() + "/randcodeV2.php?fid=" + FileId(page);
  };
  benchmark::DoNotOptimize(bench::PlainFetch(cookies, PageUrl(0)));
  benchmark::DoNotOptimize(bench::PlainFetch(cookies, captchaUrl(0)));
  int page = 0;
  for (auto _ : state) {
    const std::string form =
        "file_id=" + FileId(page) + "&hash_key=" + demo::FindDemoFile(FileId(page))->hashKey +
        "&randcode=" + Service().LastCaptchaCode() + "&Comfirm.x=185&Comfirm.y=21";
    const Clock::time_point start = Clock::now();
    const std::string result = bench::PlainFetch(cookies, confirmUrl, &form);
    benchmark::DoNotOptimize(bench::PlainFetch(cookies, PageUrl(page + 1)));
    const std::string captcha = bench::PlainFetch(cookies, captchaUrl(page + 1));
    state.SetIterationTime(Seconds(Clock::now() - start));
    if (result.find("local_free") == std::string::npos || captcha.empty()) {
      state.SkipWithError("the confirmation or the captcha failed");
      break;
    }
    ++page;
  }
  curl_share_cleanup(cookies);
}

// Repetitions taken in turns with the baseline's, counted by their median.
TESSALY_BENCHMARK_PAIR(EnterToNextCaptcha, ->Unit(benchmark::kMillisecond)
                                               ->UseManualTime()
                                               ->Iterations(kPagesWalked)
                                               ->Repetitions(8));
TESSALY_RATIO_TARGET(EnterToNextCaptcha, "<= 1.3");

}  // namespace
}  // namespace tessaly

TESSALY_WINDOW_BENCHMARK_MAIN()
