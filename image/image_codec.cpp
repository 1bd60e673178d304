#include "image/image_codec.h"

#include <climits>
#include <memory>

#include "image/gd_api.h"

namespace tessaly {
namespace {

struct ImageDeleter {
  void operator()(gdImage* image) const { Gd()->destroy(image); }
};
using ImageHolder = std::unique_ptr<gdImage, ImageDeleter>;

struct GdMemoryDeleter {
  void operator()(void* memory) const { Gd()->free(memory); }
};

bool StartsWith(std::string_view data, std::string_view signature) {
  return data.substr(0, signature.size()) == signature;
}

ImageHolder Decode(const GdApi& gd, const Bytes& image) {
  const std::string_view data = image.view();
  if (data.empty() || data.size() > INT_MAX) return nullptr;
  const int size = static_cast<int>(data.size());
  // libgd takes a non-const pointer but only reads from it.
  void* bytes = const_cast<char*>(data.data());
  if (StartsWith(data, "\x89PNG\r\n\x1A\n")) return ImageHolder(gd.createFromPng(size, bytes));
  if (StartsWith(data, "\xFF\xD8\xFF")) return ImageHolder(gd.createFromJpeg(size, bytes));
  if (StartsWith(data, "GIF87a") || StartsWith(data, "GIF89a"))
    return ImageHolder(gd.createFromGif(size, bytes));
  if (StartsWith(data, "BM")) return ImageHolder(gd.createFromBmp(size, bytes));
  if (StartsWith(data, std::string_view("II*\0", 4)) ||
      StartsWith(data, std::string_view("MM\0*", 4)))
    return ImageHolder(gd.createFromTiff(size, bytes));
  if (StartsWith(data, "RIFF") && data.size() >= 12 && data.substr(8, 4) == "WEBP")
    return ImageHolder(gd.createFromWebp(size, bytes));
  return nullptr;
}

void* Encode(const GdApi& gd, gdImage* image, ImageFormat format, int* size) {
  switch (format) {
    case ImageFormat::Bmp:
      return gd.bmp(image, size, 0);
    case ImageFormat::Jpeg:
      return gd.jpeg(image, size, -1);  // -1: the library's default quality
    case ImageFormat::Gif:
      return gd.gif(image, size);
    case ImageFormat::Tiff:
      return gd.tiff(image, size);
    case ImageFormat::Png:
      return gd.png(image, size);
  }
  return nullptr;
}

}  // namespace

std::optional<ImageFormat> ImageFormatFromNumber(int number) {
  if (number < 1 || number > 5) return std::nullopt;
  return static_cast<ImageFormat>(number);
}

Bytes Transcode(const Bytes& image, ImageFormat format) {
  const GdApi* gd = Gd();
  if (gd == nullptr) return {};
  const ImageHolder decoded = Decode(*gd, image);
  if (!decoded) return {};
  int size = 0;
  const std::unique_ptr<void, GdMemoryDeleter> encoded(Encode(*gd, decoded.get(), format, &size));
  if (!encoded || size <= 0) return {};
  return Bytes(
      std::string_view(static_cast<const char*>(encoded.get()), static_cast<std::size_t>(size)));
}

}  // namespace tessaly
