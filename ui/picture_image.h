#pragma once
// A captcha's JPEG bytes as a QImage, through the one hardened decoder the
// picture box uses (a size and scan limit, a time budget).

#include <QImage>

#include "text/types.h"

namespace tessaly {

// Decoded on the calling thread; no picture gives a null image.
QImage JpegToImage(const Bytes& jpeg);

}  // namespace tessaly
