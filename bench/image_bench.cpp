// Re-encoding a 160 x 107 PNG captcha to JPEG through ReencodeImage, against
// calling libgd directly on the same bytes.
#include <gd.h>

#include "bench/ratio_reporter.h"
#include "image/captcha_image.h"
#include "tests/image/image_fixtures.h"

namespace tessaly {
namespace {

const Bytes& Captcha() {
  static const Bytes png = testing::DrawImage(testing::FixtureFormat::Png);
  return png;
}

void ReencodePngToJpeg(benchmark::State& state) {
  for (auto _ : state) {
    Bytes encoded;
    benchmark::DoNotOptimize(ReencodeImage(Captcha(), 2, {}, &encoded));
  }
}

void Baseline_ReencodePngToJpeg(benchmark::State& state) {
  const Bytes& png = Captcha();
  for (auto _ : state) {
    gdImagePtr image =
        gdImageCreateFromPngPtr(png.length(), const_cast<unsigned char*>(png.data()));
    int size = 0;
    void* jpeg = gdImageJpegPtr(image, &size, -1);
    benchmark::DoNotOptimize(jpeg);
    gdFree(jpeg);
    gdImageDestroy(image);
  }
}

TESSALY_BENCHMARK_PAIR(ReencodePngToJpeg, ->Unit(benchmark::kMicrosecond));

TESSALY_RATIO_TARGET(ReencodePngToJpeg, "<= 1.2");

}  // namespace
}  // namespace tessaly

TESSALY_BENCHMARK_MAIN()
