// Two window figures, each against its floor in the same run:
// - from the get-captcha action to the captcha shown in the picture box,
//   against fetching the same page and captcha with plain libcurl;
// - start-up of the tool to its first shown window, against a bare Qt window.
#include <curl/curl.h>
#include <stdlib.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "bench/ratio_reporter.h"
#include "demo/demo_service.h"
#include "ui/tessaly_window.h"
#include "workflow/control_names.h"

namespace tessaly {
namespace {

demo::DemoService& Service() {
  static demo::DemoService* service = [] {
    auto* started = new demo::DemoService();
    started->Start();
    return started;
  }();
  return *service;
}

std::string PageUrl() { return "http://" + Service().Host() + "/file/1001"; }

void CaptchaToPicture(benchmark::State& state) {
  TessalyWindow program(Settings{.serviceHost = Text(Service().Host())}, [] {});
  program.Window().show();
  auto* address =
      program.Window().findChild<QLineEdit*>(QString::fromUtf8(controls::kPageAddressBox.data()));
  auto* picture =
      program.Window().findChild<QLabel*>(QString::fromUtf8(controls::kCaptchaPicture.data()));
  address->setText(QString::fromStdString(PageUrl()));
  for (auto _ : state) {
    const qint64 before = picture->pixmap().cacheKey();
    program.Window()
        .findChild<QPushButton*>(QString::fromUtf8(controls::kGetCaptchaButton.data()))
        ->setEnabled(true);
    program.Window()
        .findChild<QPushButton*>(QString::fromUtf8(controls::kGetCaptchaButton.data()))
        ->click();
    // Sleeps until the next event arrives: the posted picture wakes it.
    while (picture->pixmap().cacheKey() == before)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

std::size_t Discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// One fresh handle per resource, as the tool makes one exchange per worker;
// the session cookie goes from the page to the captcha through a share.
void Baseline_CaptchaToPicture(benchmark::State& state) {
  const std::string page = PageUrl();
  const std::string captcha = "http://" + Service().Host() + "/randcodeV2.php?fid=1001";
  CURLSH* cookies = curl_share_init();
  curl_share_setopt(cookies, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  for (auto _ : state) {
    for (const std::string* url : {&page, &captcha}) {
      CURL* easy = curl_easy_init();
      curl_easy_setopt(easy, CURLOPT_SHARE, cookies);
      curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Discard);
      curl_easy_setopt(easy, CURLOPT_URL, url->c_str());
      curl_easy_perform(easy);
      curl_easy_cleanup(easy);
    }
  }
  curl_share_cleanup(cookies);
}

BENCHMARK(CaptchaToPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(Baseline_CaptchaToPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

std::string Beside(const char* program) {
  const std::string self = QCoreApplication::applicationFilePath().toStdString();
  return self.substr(0, self.rfind('/') + 1) + program;
}

void RunToFirstWindow(benchmark::State& state, const std::string& command) {
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("the program did not end cleanly");
}

void StartUp(benchmark::State& state) {
  RunToFirstWindow(state, "TESSALY_QUIT_WHEN_SHOWN=1 QT_QPA_PLATFORM=offscreen '" +
                              Beside("../app/tessaly") + "'");
}

void Baseline_StartUp(benchmark::State& state) {
  RunToFirstWindow(state,
                   "QT_QPA_PLATFORM=offscreen '" + Beside("minimal_window") + "' 2>/dev/null");
}

BENCHMARK(StartUp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(Baseline_StartUp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

TESSALY_RATIO_TARGET(CaptchaToPicture, "<= 1.3");
TESSALY_RATIO_TARGET(StartUp, "<= 1.5");

}  // namespace
}  // namespace tessaly

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  return tessaly::bench::RunWithRatios(argc, argv);
}
