#pragma once
// Fetching an image and handing it on in a chosen format: how the captcha
// reaches the window as JPEG.

#include <optional>

#include "image/image_codec.h"
#include "text/types.h"
#include "web/exchange_outcome.h"

namespace tessaly {

// Re-encodes image into the numbered format (1 BMP, 2 JPEG, 3 GIF, 4 TIFF,
// 5 PNG). On success `encoded` (when given) receives the bytes, which are also
// written to savePath when it is not blank (under the path as given, blanks
// included), and the answer is true. Any failure answers false and leaves
// `encoded` as it was.
bool ReencodeImage(const Bytes& image, int format, const Text& savePath = {},
                   Bytes* encoded = nullptr);

struct FetchImageOptions {
  Text proxy;
  Text* responseHeaders = nullptr;     // a scratch variable when left out
  std::optional<int> format;           // 3 (GIF) when left out
  std::optional<int> timeoutSeconds;   // 10 when left out
  ExchangeOutcome* outcome = nullptr;  // how the image's exchange ended
};

// The image at the address re-encoded as asked, or empty Bytes when it could
// not be fetched or is no image (an error page, the time-out message, a
// truncated download). The address receives "http://" when the request adds it.
Bytes FetchImage(Text& address, const FetchImageOptions& options = {});

// False when the image library cannot be loaded: then no image decodes.
bool ImageDecoderAvailable();

}  // namespace tessaly
