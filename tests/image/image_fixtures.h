#pragma once
// Small images drawn with libgd for the tests: a captcha-sized picture with a
// red left half and a blue right half, in any format libgd writes.

#include <gd.h>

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

}  // namespace tessaly::testing
