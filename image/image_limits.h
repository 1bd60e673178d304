#pragma once
// Internal: how much of the machine an image from the network may cost.

#include <chrono>
#include <cstdint>

namespace tessaly {

// A captcha is small. A header that claims a picture larger than this would
// have the decoder allocate gigabytes before it finds the data missing.
inline constexpr std::uint32_t kLargestSide = 4096;

// A progressive JPEG may repeat its scans without end, and libjpeg decodes
// every one (each a pass over the whole picture). libjpeg's own progressive
// script writes 10 scans (6 for grey) and other encoders stay within a few
// dozen; a hundred refuses nothing real and keeps a repeated scan to a
// hundredth of the cost of ten thousand.
inline constexpr int kMostJpegScans = 100;

// The picture box decodes on the window's thread. A captcha decodes in a
// millisecond, and the largest picture the re-encoder lets through (4096 x 4096
// of noise) in an eighth of a second here, 0.4 s even when progressive; past
// two seconds the window would visibly freeze, so the decoder gives up.
inline constexpr std::chrono::milliseconds kDisplayDecodeBudget{2000};

}  // namespace tessaly
