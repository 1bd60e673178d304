/*
 * Re-encodes image bytes into a numbered format, either given directly or fetched from an address.
 * FetchImage passes whatever TimedRequest brings back to ReencodeImage, so a body that is no image
 * fails in Transcode and not in the request.
 */
#include "image/captcha_image.h"

#include "image/gd_api.h"
#include "text/bytes_ops.h"
#include "text/text_ops.h"
#include "web/timed_request.h"

namespace tessaly {
namespace {
constexpr int kDefaultFormat = 3;
constexpr int kDefaultTimeoutSeconds = 10;
}  // namespace

bool ReencodeImage(const Bytes& image, int format, const Text& savePath, Bytes* encoded) {
  const std::optional<ImageFormat> chosen = ImageFormatFromNumber(format);
  if (!chosen) return false;
  Bytes result = Transcode(image, *chosen);
  // Leaving before the file and `encoded` are touched is what keeps both unchanged on failure.
  if (result.empty()) return false;
  // Whether the file could be written does not change the answer.
  if (!TrimBothEnds(savePath).empty()) WriteBytesToFile(savePath, result);
  if (encoded != nullptr) *encoded = std::move(result);
  return true;
}

Bytes FetchImage(Text& address, const FetchImageOptions& options) {
  Text scratchHeaders;
  const Bytes body = TimedRequest(
      address, {.proxy = options.proxy,
                .timeoutSeconds = options.timeoutSeconds.value_or(kDefaultTimeoutSeconds),
                .responseHeaders =
                    options.responseHeaders != nullptr ? options.responseHeaders : &scratchHeaders,
                .outcome = options.outcome});
  Bytes encoded;
  // The answer can be ignored: on failure `encoded` stays empty, and the empty path writes no
  // file.
  ReencodeImage(body, options.format.value_or(kDefaultFormat), {}, &encoded);
  return encoded;
}

bool ImageDecoderAvailable() { return Gd() != nullptr; }

}  // namespace tessaly
