// Any bytes as a captcha: decoding never crashes, and what comes out is the
// asked format or nothing.
#include "fuzz/fuzz_input.h"
#include "image/image_codec.h"
#include "image/jpeg_display.h"

using namespace tessaly;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes image = fuzz::AsBytes(data, size);
  const Bytes jpeg = Transcode(image, ImageFormat::Jpeg);
  fuzz::Require(jpeg.empty() || jpeg.view().substr(0, 2) == "\xFF\xD8");
  Transcode(image, size % 2 == 0 ? ImageFormat::Png : ImageFormat::Gif);
  if (const auto picture = DecodeJpegForDisplay(image)) {
    fuzz::Require(picture->pixels.size() ==
                  static_cast<std::size_t>(picture->width) * picture->height * picture->channels);
  }
  if (!jpeg.empty()) fuzz::Require(DecodeJpegForDisplay(jpeg).has_value());
  return 0;
}
