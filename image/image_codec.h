#pragma once
// Decoding an image from memory and encoding it again, over libgd. The format
// of the input is found from its own first bytes, never from an address or a
// header.

#include <optional>

#include "text/types.h"

namespace tessaly {

// The numbered formats the system encodes to.
enum class ImageFormat { Bmp = 1, Jpeg = 2, Gif = 3, Tiff = 4, Png = 5 };

// The format whose number this is; none for any other number.
std::optional<ImageFormat> ImageFormatFromNumber(int number);

// The image re-encoded with the library's default settings, or empty Bytes
// when the input is no image libgd reads (PNG, JPEG, GIF, BMP, TIFF, WebP).
Bytes Transcode(const Bytes& image, ImageFormat format);

}  // namespace tessaly
