#include "image/image_codec.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <utility>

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

// A captcha is small. A header that claims a picture larger than this would
// have the decoder allocate gigabytes before it finds the data missing.
constexpr std::uint32_t kLargestSide = 4096;

std::uint32_t BigEndian(std::string_view data, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int k = 0; k < bytes; ++k) value = value << 8 | static_cast<unsigned char>(data[at + k]);
  return value;
}

std::uint32_t LittleEndian(std::string_view data, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int k = bytes - 1; k >= 0; --k)
    value = value << 8 | static_cast<unsigned char>(data[at + k]);
  return value;
}

// The width and height the header declares, where it is cheap to read; both 0
// when unknown (the decoder then judges alone).
std::pair<std::uint32_t, std::uint32_t> DeclaredSize(std::string_view data) {
  if (StartsWith(data, "\x89PNG") && data.size() >= 24)
    return {BigEndian(data, 16, 4), BigEndian(data, 20, 4)};
  if (StartsWith(data, "GIF8") && data.size() >= 10)
    return {LittleEndian(data, 6, 2), LittleEndian(data, 8, 2)};
  if (StartsWith(data, "BM") && data.size() >= 26) {
    const auto height = static_cast<std::int32_t>(LittleEndian(data, 22, 4));
    return {LittleEndian(data, 18, 4),
            static_cast<std::uint32_t>(height < 0 ? -static_cast<std::int64_t>(height) : height)};
  }
  if (StartsWith(data, "\xFF\xD8")) {
    // The frame header (SOF0-SOF15, but not DHT, JPG or DAC) holds the size.
    for (std::size_t at = 2; at + 9 <= data.size();) {
      if (static_cast<unsigned char>(data[at]) != 0xFF) return {0, 0};
      const auto marker = static_cast<unsigned char>(data[at + 1]);
      if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
        return {BigEndian(data, at + 7, 2), BigEndian(data, at + 5, 2)};
      at += 2 + BigEndian(data, at + 2, 2);
    }
  }
  return {0, 0};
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
  const auto [width, height] = DeclaredSize(image.view());
  if (width > kLargestSide || height > kLargestSide) return {};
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
