#include "image/image_codec.h"

#include <gd.h>
#include <tiffio.h>

#include <climits>
#include <cstdarg>
#include <cstring>
#include <memory>

namespace tessaly {
namespace {

struct ImageDeleter {
  void operator()(gdImage* image) const { gdImageDestroy(image); }
};
using ImageHolder = std::unique_ptr<gdImage, ImageDeleter>;

struct GdMemoryDeleter {
  void operator()(void* memory) const { gdFree(memory); }
};

// The system logs nothing; libgd and libtiff would print warnings on bad input.
void Quiet(int, const char*, va_list) {}

void SilenceLibraries() {
  static const bool silenced = [] {
    gdSetErrorMethod(Quiet);
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    return true;
  }();
  (void)silenced;
}

bool StartsWith(std::string_view data, std::string_view signature) {
  return data.substr(0, signature.size()) == signature;
}

ImageHolder Decode(const Bytes& image) {
  const std::string_view data = image.view();
  if (data.empty() || data.size() > INT_MAX) return nullptr;
  const int size = static_cast<int>(data.size());
  // libgd takes a non-const pointer but only reads from it.
  void* bytes = const_cast<char*>(data.data());
  if (StartsWith(data, "\x89PNG\r\n\x1A\n"))
    return ImageHolder(gdImageCreateFromPngPtr(size, bytes));
  if (StartsWith(data, "\xFF\xD8\xFF")) return ImageHolder(gdImageCreateFromJpegPtr(size, bytes));
  if (StartsWith(data, "GIF87a") || StartsWith(data, "GIF89a"))
    return ImageHolder(gdImageCreateFromGifPtr(size, bytes));
  if (StartsWith(data, "BM")) return ImageHolder(gdImageCreateFromBmpPtr(size, bytes));
  if (StartsWith(data, std::string_view("II*\0", 4)) ||
      StartsWith(data, std::string_view("MM\0*", 4)))
    return ImageHolder(gdImageCreateFromTiffPtr(size, bytes));
  if (StartsWith(data, "RIFF") && data.size() >= 12 && data.substr(8, 4) == "WEBP")
    return ImageHolder(gdImageCreateFromWebpPtr(size, bytes));
  return nullptr;
}

void* Encode(gdImage* image, ImageFormat format, int* size) {
  switch (format) {
    case ImageFormat::Bmp:
      return gdImageBmpPtr(image, size, 0);
    case ImageFormat::Jpeg:
      return gdImageJpegPtr(image, size, -1);  // -1: the library's default quality
    case ImageFormat::Gif:
      return gdImageGifPtr(image, size);
    case ImageFormat::Tiff:
      return gdImageTiffPtr(image, size);
    case ImageFormat::Png:
      return gdImagePngPtr(image, size);
  }
  return nullptr;
}

}  // namespace

std::optional<ImageFormat> ImageFormatFromNumber(int number) {
  if (number < 1 || number > 5) return std::nullopt;
  return static_cast<ImageFormat>(number);
}

Bytes Transcode(const Bytes& image, ImageFormat format) {
  SilenceLibraries();
  const ImageHolder decoded = Decode(image);
  if (!decoded) return {};
  int size = 0;
  const std::unique_ptr<void, GdMemoryDeleter> encoded(Encode(decoded.get(), format, &size));
  if (!encoded || size <= 0) return {};
  return Bytes(
      std::string_view(static_cast<const char*>(encoded.get()), static_cast<std::size_t>(size)));
}

}  // namespace tessaly
