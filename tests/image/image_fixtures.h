#pragma once
// Small images drawn with libgd for the tests: a captcha-sized picture with a
// red left half and a blue right half, in any format libgd writes.

#include <gd.h>

#include <cstdint>
#include <memory>
#include <string>

#include "text/types.h"

namespace tessaly::testing {

enum class FixtureFormat { Png, Gif, Jpeg, Bmp, Tiff, Webp };

inline Bytes DrawImage(FixtureFormat format, int width = 160, int height = 107) {
  gdImagePtr image = gdImageCreateTrueColor(width, height);
  gdImageFilledRectangle(image, 0, 0, width / 2 - 1, height - 1, gdTrueColor(255, 0, 0));
  gdImageFilledRectangle(image, width / 2, 0, width - 1, height - 1, gdTrueColor(0, 0, 255));
  int size = 0;
  void* data = nullptr;
  switch (format) {
    case FixtureFormat::Png:
      data = gdImagePngPtr(image, &size);
      break;
    case FixtureFormat::Gif:
      data = gdImageGifPtr(image, &size);
      break;
    case FixtureFormat::Jpeg:
      data = gdImageJpegPtr(image, &size, 95);
      break;
    case FixtureFormat::Bmp:
      data = gdImageBmpPtr(image, &size, 0);
      break;
    case FixtureFormat::Tiff:
      data = gdImageTiffPtr(image, &size);
      break;
    case FixtureFormat::Webp:
      data = gdImageWebpPtr(image, &size);
      break;
  }
  gdImageDestroy(image);
  Bytes bytes(std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size)));
  gdFree(data);
  return bytes;
}

inline std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char byte : bytes) {
    crc ^= static_cast<unsigned char>(byte);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A real PNG whose header, with a correct checksum, claims a huge picture.
inline Bytes PngClaiming(std::uint32_t width, std::uint32_t height) {
  std::string png(DrawImage(FixtureFormat::Png).view());
  for (int k = 0; k < 4; ++k) {
    png[16 + k] = static_cast<char>(width >> (24 - 8 * k));
    png[20 + k] = static_cast<char>(height >> (24 - 8 * k));
  }
  const std::uint32_t crc = Crc32(std::string_view(png).substr(12, 17));
  for (int k = 0; k < 4; ++k) png[29 + k] = static_cast<char>(crc >> (24 - 8 * k));
  return Bytes(png);
}

}  // namespace tessaly::testing
