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

// The size a TIFF's first directory declares (tags 256 and 257).
std::pair<std::uint32_t, std::uint32_t> TiffSize(std::string_view data) {
  const bool little = data[0] == 'I';
  const auto read = [&](std::size_t at, int bytes) {
    return little ? LittleEndian(data, at, bytes) : BigEndian(data, at, bytes);
  };
  const std::size_t directory = read(4, 4);
  if (directory + 2 > data.size()) return {0, 0};
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  const std::size_t entries = read(directory, 2);
  for (std::size_t i = 0; i < entries && directory + 2 + (i + 1) * 12 <= data.size(); ++i) {
    const std::size_t entry = directory + 2 + i * 12;
    const std::uint32_t tag = read(entry, 2);
    const std::uint32_t type = read(entry + 2, 2);
    const std::uint32_t value =
        type == 3 ? read(entry + 8, 2) : read(entry + 8, 4);  // SHORT or LONG
    if (tag == 256) width = value;
    if (tag == 257) height = value;
  }
  return {width, height};
}

// The size a JPEG's frame header declares. Like libjpeg, it skips bytes that
// are no marker rather than give up.
std::pair<std::uint32_t, std::uint32_t> JpegSize(std::string_view data) {
  std::size_t at = 2;
  while (at + 1 < data.size()) {
    if (static_cast<unsigned char>(data[at]) != 0xFF) {
      ++at;
      continue;
    }
    const auto marker = static_cast<unsigned char>(data[at + 1]);
    if (marker == 0xFF || marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      at += marker == 0xFF ? 1 : 2;  // fill bytes, stuffed zeros and markers without a length
      continue;
    }
    if (at + 9 > data.size()) break;
    // SOF0-SOF15 hold the size, but not DHT, JPG and DAC.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
      return {BigEndian(data, at + 7, 2), BigEndian(data, at + 5, 2)};
    at += 2 + BigEndian(data, at + 2, 2);
  }
  return {0, 0};
}

// The size a WebP's first chunk declares (extended, lossy or lossless).
std::pair<std::uint32_t, std::uint32_t> WebpSize(std::string_view data) {
  if (data.size() < 30) return {0, 0};
  const std::string_view chunk = data.substr(12, 4);
  if (chunk == "VP8X") return {LittleEndian(data, 24, 3) + 1, LittleEndian(data, 27, 3) + 1};
  if (chunk == "VP8 ")
    return {LittleEndian(data, 26, 2) & 0x3FFF, LittleEndian(data, 28, 2) & 0x3FFF};
  if (chunk == "VP8L") {
    const std::uint32_t bits = LittleEndian(data, 21, 4);
    return {(bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
  }
  return {0, 0};
}

// The width and height the header declares, where it can be read cheaply;
// both 0 when unknown (the decoded size is still checked afterwards).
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
  if (StartsWith(data, "\xFF\xD8")) return JpegSize(data);
  if ((StartsWith(data, std::string_view("II*\0", 4)) ||
       StartsWith(data, std::string_view("MM\0*", 4))) &&
      data.size() >= 8)
    return TiffSize(data);
  if (StartsWith(data, "RIFF") && data.size() >= 12 && data.substr(8, 4) == "WEBP")
    return WebpSize(data);
  return {0, 0};
}

bool TooLarge(std::uint32_t width, std::uint32_t height) {
  return width > kLargestSide || height > kLargestSide;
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
  if (TooLarge(width, height)) return {};
  const GdApi* gd = Gd();
  if (gd == nullptr) return {};
  const ImageHolder decoded = Decode(*gd, image);
  if (!decoded || TooLarge(gdImageSX(decoded.get()), gdImageSY(decoded.get()))) return {};
  int size = 0;
  const std::unique_ptr<void, GdMemoryDeleter> encoded(Encode(*gd, decoded.get(), format, &size));
  if (!encoded || size <= 0) return {};
  return Bytes(
      std::string_view(static_cast<const char*>(encoded.get()), static_cast<std::size_t>(size)));
}

}  // namespace tessaly
