#pragma once
// Decoding the JPEG captcha for the picture box, through libjpeg.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "text/types.h"

namespace tessaly {

struct DecodedPicture {
  int width = 0;
  int height = 0;
  int channels = 0;                  // 3 for RGB, 1 for grey
  std::vector<std::uint8_t> pixels;  // rows top to bottom, width * channels bytes each
};

// The picture, or none ("no picture") for empty, corrupt or truncated data.
// A corrupt image never ends the process: libjpeg's errors come back here.
// Decoding stops, with no picture, at too many progressive scans or once it
// has taken longer than the budget (two seconds when left out).
std::optional<DecodedPicture> DecodeJpegForDisplay(const Bytes& jpeg);
std::optional<DecodedPicture> DecodeJpegForDisplay(const Bytes& jpeg,
                                                   std::chrono::milliseconds budget);

}  // namespace tessaly
