/*
 * Converts an image from one file format to another through libgd. Transcode reads the header
 * first, which gives the kind and the claimed size, then lets Decode build the pixels and Encode
 * write them in the new format. Empty Bytes stand for failure at any of these steps.
 */
#include "image/image_codec.h"

#include <climits>
#include <memory>

#include "image/gd_api.h"
#include "image/image_header.h"
#include "image/image_limits.h"

namespace tessaly {
namespace {

struct ImageDeleter {
  // Asks Gd() again, so it must still answer non-null while a decoded image is held. A null image
  // does not get here, as unique_ptr skips it.
  void operator()(gdImage* image) const { Gd()->destroy(image); }
};
using ImageHolder = std::unique_ptr<gdImage, ImageDeleter>;

struct GdMemoryDeleter {
  // The encoded bytes were allocated by libgd and must go back through its own free function, not
  // delete.
  void operator()(void* memory) const { Gd()->free(memory); }
};

bool TooLarge(std::uint32_t width, std::uint32_t height) {
  return width > kLargestSide || height > kLargestSide;
}

// libgd's JPEG input takes no progress monitor, so the scans are counted
// before it sees the bytes.
bool WithinLimits(const ImageHeader& header) {
  return !TooLarge(header.width, header.height) && header.scans <= kMostJpegScans;
}

ImageHolder Decode(const GdApi& gd, ImageKind kind, std::string_view data) {
  // libgd takes sizes as int; a larger one would change its value in the cast below.
  if (data.size() > INT_MAX) return nullptr;
  const int size = static_cast<int>(data.size());
  // libgd takes a non-const pointer but only reads from it.
  void* bytes = const_cast<char*>(data.data());
  switch (kind) {
    case ImageKind::Png:
      return ImageHolder(gd.createFromPng(size, bytes));
    case ImageKind::Jpeg:
      return ImageHolder(gd.createFromJpeg(size, bytes));
    case ImageKind::Gif:
      return ImageHolder(gd.createFromGif(size, bytes));
    case ImageKind::Bmp:
      return ImageHolder(gd.createFromBmp(size, bytes));
    case ImageKind::Tiff:
      return ImageHolder(gd.createFromTiff(size, bytes));
    case ImageKind::Webp:
      return ImageHolder(gd.createFromWebp(size, bytes));
  }
  return nullptr;
}

void* Encode(const GdApi& gd, gdImage* image, ImageFormat format, int* size) {
  switch (format) {
    case ImageFormat::Bmp:
      // The 0 turns run-length compression off.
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
  // The cast below does not check its number, so the range is tested first.
  if (number < 1 || number > 5) return std::nullopt;
  return static_cast<ImageFormat>(number);
}

Bytes Transcode(const Bytes& image, ImageFormat format) {
  const std::optional<ImageHeader> header = ReadImageHeader(image.view());
  // Refused before decoding, so an image with a huge claimed size costs no pixel memory.
  if (!header || !WithinLimits(*header)) return {};
  const GdApi* gd = Gd();
  if (gd == nullptr) return {};
  const ImageHolder decoded = Decode(*gd, header->kind, image.view());
  // The decoded size is checked again: what the header says is only a promise.
  if (!decoded || TooLarge(gdImageSX(decoded.get()), gdImageSY(decoded.get()))) return {};
  // Starts at 0 so that a size libgd leaves unset reads as a failure.
  int size = 0;
  const std::unique_ptr<void, GdMemoryDeleter> encoded(Encode(*gd, decoded.get(), format, &size));
  if (!encoded || size <= 0) return {};
  return Bytes(
      std::string_view(static_cast<const char*>(encoded.get()), static_cast<std::size_t>(size)));
}

}  // namespace tessaly
