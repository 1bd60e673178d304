// Two window figures, each against its floor in the same run:
// - from the get-captcha action to the captcha shown in the picture box,
//   against fetching the same page and captcha with plain libcurl and doing the
//   picture's work (PNG to JPEG with libgd, JPEG to pixels with libjpeg);
// - start-up of the tool to its first shown window, against a bare Qt window.
#include <curl/curl.h>
#include <gd.h>
#include <stdlib.h>

// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>

#include <jpeglib.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>
#include <vector>

#include "bench/plain_curl.h"
#include "bench/ratio_reporter.h"
#include "bench/window_bench.h"
#include "demo/demo_service.h"
#include "ui/tessaly_window.h"
#include "workflow/control_names.h"

namespace tessaly {
namespace {

demo::DemoService& Service() { return bench::BenchService(); }

std::string PageUrl() { return "http://" + Service().Host() + "/file/1001"; }

void CaptchaToPicture(benchmark::State& state) {
  TessalyWindow program(Settings{.serviceHost = Text(Service().Host())}, [] {});
  program.Window().show();
  auto* address =
      program.Window().findChild<QLineEdit*>(QString::fromUtf8(controls::kPageAddressBox.data()));
  auto* picture =
      program.Window().findChild<QLabel*>(QString::fromUtf8(controls::kCaptchaPicture.data()));
  auto* button = program.Window().findChild<QPushButton*>(
      QString::fromUtf8(controls::kGetCaptchaButton.data()));
  address->setText(QString::fromStdString(PageUrl()));
  for (auto _ : state) {
    const qint64 before = picture->pixmap().cacheKey();
    button->setEnabled(true);
    button->click();
    // Sleeps until the next event arrives: the posted picture wakes it.
    while (picture->pixmap().cacheKey() == before)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

// The picture's mandatory work done plainly: PNG decoded and encoded to JPEG
// by libgd, the JPEG decoded to pixels by libjpeg.
std::vector<unsigned char> JpegPixels(std::string& png) {
  gdImagePtr image = gdImageCreateFromPngPtr(static_cast<int>(png.size()), png.data());
  if (image == nullptr) return {};
  int size = 0;
  void* jpeg = gdImageJpegPtr(image, &size, -1);
  gdImageDestroy(image);
  if (jpeg == nullptr) return {};
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, static_cast<unsigned char*>(jpeg), static_cast<unsigned long>(size));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    gdFree(jpeg);
    return {};
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const std::size_t stride = std::size_t{info.output_width} * info.output_components;
  std::vector<unsigned char> pixels(stride * info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels.data() + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  gdFree(jpeg);
  return pixels;
}

// On one thread: one fresh handle per resource, as the tool makes one exchange
// per worker, the session cookie going from the page to the captcha through a
// share; then the picture's work.
void Baseline_CaptchaToPicture(benchmark::State& state) {
  const std::string pageUrl = PageUrl();
  const std::string captchaUrl = "http://" + Service().Host() + "/randcodeV2.php?fid=1001";
  CURLSH* cookies = bench::CookieShare();
  if (cookies == nullptr) {
    state.SkipWithError("no cookie share");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench::PlainFetch(cookies, pageUrl));
    std::string captcha = bench::PlainFetch(cookies, captchaUrl);
    if (JpegPixels(captcha).empty()) state.SkipWithError("the captcha did not decode");
  }
  curl_share_cleanup(cookies);
}

// Repetitions taken in turns with the baseline's, counted by their median.
TESSALY_BENCHMARK_PAIR(CaptchaToPicture, ->Unit(benchmark::kMillisecond)
                                             ->UseRealTime()
                                             ->MinTime(0.25)
                                             ->Repetitions(8));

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
                              Beside("../app/tessaly") + "' 2>/dev/null");
}

void Baseline_StartUp(benchmark::State& state) {
  RunToFirstWindow(state,
                   "QT_QPA_PLATFORM=offscreen '" + Beside("minimal_window") + "' 2>/dev/null");
}

TESSALY_BENCHMARK_PAIR(
    StartUp, ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(6));

// Not a goal but a reading beside StartUp: the same bare window with one
// label of the window's caption. What it costs above the bare window, any
// window that shows text pays before it shows anything of its own.
void OneLabelStartUp(benchmark::State& state) {
  RunToFirstWindow(state,
                   "QT_QPA_PLATFORM=offscreen '" + Beside("one_label_window") + "' 2>/dev/null");
}

void Baseline_OneLabelStartUp(benchmark::State& state) { Baseline_StartUp(state); }

TESSALY_BENCHMARK_PAIR(
    OneLabelStartUp,
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(6));

TESSALY_RATIO_TARGET(CaptchaToPicture, "<= 1.2");
TESSALY_RATIO_TARGET(StartUp, "<= 1.3");
TESSALY_RATIO_TARGET(OneLabelStartUp, "(the floor of any window with text)");

}  // namespace
}  // namespace tessaly

TESSALY_WINDOW_BENCHMARK_MAIN()
