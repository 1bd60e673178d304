#include "image/image_header.h"

namespace tessaly {
namespace {

bool StartsWith(std::string_view data, std::string_view signature) {
  return data.substr(0, signature.size()) == signature;
}

// Reads unsigned integers of 1 to 8 bytes; callers check the bounds first.
std::uint64_t BigEndian(std::string_view data, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int k = 0; k < bytes; ++k) value = value << 8 | static_cast<unsigned char>(data[at + k]);
  return value;
}

std::uint64_t LittleEndian(std::string_view data, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int k = bytes - 1; k >= 0; --k)
    value = value << 8 | static_cast<unsigned char>(data[at + k]);
  return value;
}

bool Fits(std::string_view data, std::size_t at, std::size_t bytes) {
  return at <= data.size() && bytes <= data.size() - at;
}

// What the header says, or none; a size of 0 is never decoded, so it is none too.
std::optional<ImageHeader> Sized(ImageKind kind, std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0 || width > UINT32_MAX || height > UINT32_MAX) return std::nullopt;
  return ImageHeader{kind, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

// libpng insists that IHDR comes first.
std::optional<ImageHeader> PngHeader(std::string_view data) {
  if (!Fits(data, 8, 16) || data.substr(12, 4) != "IHDR") return std::nullopt;
  return Sized(ImageKind::Png, BigEndian(data, 16, 4), BigEndian(data, 20, 4));
}

// The logical screen; libgd refuses a frame that does not fit inside it.
std::optional<ImageHeader> GifHeader(std::string_view data) {
  if (!Fits(data, 6, 4)) return std::nullopt;
  return Sized(ImageKind::Gif, LittleEndian(data, 6, 2), LittleEndian(data, 8, 2));
}

// libgd reads the OS/2 1.x header's sides as 16 bits and the others' as 32,
// negative heights (top-down rows) as their magnitude; any other header it refuses.
std::optional<ImageHeader> BmpHeader(std::string_view data) {
  if (!Fits(data, 14, 4)) return std::nullopt;
  const std::uint64_t headerSize = LittleEndian(data, 14, 4);
  const int bytes = headerSize == 12 ? 2 : 4;
  if (headerSize != 12 && headerSize != 40 && headerSize != 64 && headerSize != 108 &&
      headerSize != 124)
    return std::nullopt;
  if (!Fits(data, 18, 2 * bytes)) return std::nullopt;
  const auto side = [&](std::size_t at) -> std::int64_t {
    const std::uint64_t raw = LittleEndian(data, at, bytes);
    return bytes == 2 ? static_cast<std::int16_t>(raw) : static_cast<std::int32_t>(raw);
  };
  const std::int64_t width = side(18);
  const std::int64_t height = side(18 + bytes);
  if (width <= 0) return std::nullopt;
  return Sized(ImageKind::Bmp, static_cast<std::uint64_t>(width),
               static_cast<std::uint64_t>(height < 0 ? -height : height));
}

// The first directory's ImageWidth (256) and ImageLength (257), read as
// libtiff reads them: the first of two equal tags wins, the count must be 1,
// any integer type of up to 8 bytes (signed ones must not be negative), a
// value longer than 4 bytes lies at the offset the entry holds.
std::optional<ImageHeader> TiffHeader(std::string_view data) {
  const bool little = data[0] == 'I';
  const auto read = [&](std::size_t at, int bytes) {
    return little ? LittleEndian(data, at, bytes) : BigEndian(data, at, bytes);
  };
  if (!Fits(data, 4, 4)) return std::nullopt;
  const std::uint64_t directory = read(4, 4);
  if (!Fits(data, directory, 2)) return std::nullopt;
  const std::uint64_t entries = read(directory, 2);
  if (!Fits(data, directory + 2, entries * 12)) return std::nullopt;

  // The integer an entry holds, or none when libtiff would not read it as one.
  const auto integer = [&](std::size_t entry) -> std::optional<std::uint64_t> {
    const std::uint64_t type = read(entry + 2, 2);
    if (read(entry + 4, 4) != 1) return std::nullopt;
    int bytes = 0;
    switch (type) {
      case 1:  // BYTE
      case 6:  // SBYTE
        bytes = 1;
        break;
      case 3:  // SHORT
      case 8:  // SSHORT
        bytes = 2;
        break;
      case 4:  // LONG
      case 9:  // SLONG
        bytes = 4;
        break;
      case 16:  // LONG8
      case 17:  // SLONG8
        bytes = 8;
        break;
      default:
        return std::nullopt;
    }
    const bool isSigned = type == 6 || type == 8 || type == 9 || type == 17;
    std::size_t at = entry + 8;
    if (bytes > 4) {
      at = read(entry + 8, 4);
      if (!Fits(data, at, bytes)) return std::nullopt;
    }
    const std::uint64_t value = read(at, bytes);
    if (isSigned && (value >> (8 * bytes - 1)) != 0) return std::nullopt;
    return value;
  };

  std::optional<std::uint64_t> width;
  std::optional<std::uint64_t> height;
  bool widthSeen = false;
  bool heightSeen = false;
  for (std::uint64_t i = 0; i < entries; ++i) {
    const std::size_t entry = directory + 2 + i * 12;
    const std::uint64_t tag = read(entry, 2);
    if (tag == 256 && !widthSeen) {
      widthSeen = true;
      width = integer(entry);
    } else if (tag == 257 && !heightSeen) {
      heightSeen = true;
      height = integer(entry);
    }
  }
  if (!width || !height) return std::nullopt;
  return Sized(ImageKind::Tiff, *width, *height);
}

bool IsFrameHeader(unsigned char marker) {
  // SOF0-SOF15, but not DHT, JPG and DAC.
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the markers as libjpeg does: bytes that are no marker (and the
// entropy-coded data, where 0xFF is always followed by 0 or a restart marker)
// are skipped, the first frame header gives the size, and every start of scan
// before the end of the image counts.
std::optional<ImageHeader> JpegHeader(std::string_view data) {
  std::optional<ImageHeader> header;
  int scans = 0;
  std::size_t at = 2;
  while (at < data.size()) {
    if (static_cast<unsigned char>(data[at]) != 0xFF) {
      ++at;
      continue;
    }
    while (at < data.size() && static_cast<unsigned char>(data[at]) == 0xFF) ++at;  // fill bytes
    if (at >= data.size()) break;
    const auto marker = static_cast<unsigned char>(data[at++]);
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
      continue;                               // stuffed zero, TEM, restart: no length
    if (marker == 0xD8) return std::nullopt;  // libjpeg refuses a second start of image
    if (marker == 0xD9) break;                // end of image: nothing after it is decoded
    if (!Fits(data, at, 2)) break;
    const std::uint64_t length = BigEndian(data, at, 2);
    if (IsFrameHeader(marker)) {
      if (header || !Fits(data, at, 7)) return std::nullopt;  // libjpeg refuses a second frame
      header = Sized(ImageKind::Jpeg, BigEndian(data, at + 5, 2), BigEndian(data, at + 3, 2));
      if (!header) return std::nullopt;
    } else if (marker == 0xDA) {
      if (!header) return std::nullopt;  // a scan before its frame
      ++scans;
    }
    at += length < 2 ? 2 : length;
  }
  if (!header || scans == 0) return std::nullopt;
  header->scans = scans;
  return header;
}

// The canvas of an extended file, or the size the first lossy or lossless
// bitstream declares; libwebp insists that a still image's canvas matches it.
std::optional<ImageHeader> WebpHeader(std::string_view data) {
  if (!Fits(data, 12, 18)) return std::nullopt;
  const std::string_view chunk = data.substr(12, 4);
  if (chunk == "VP8X")
    return Sized(ImageKind::Webp, LittleEndian(data, 24, 3) + 1, LittleEndian(data, 27, 3) + 1);
  if (chunk == "VP8 ")
    return Sized(ImageKind::Webp, LittleEndian(data, 26, 2) & 0x3FFF,
                 LittleEndian(data, 28, 2) & 0x3FFF);
  if (chunk == "VP8L") {
    const std::uint64_t bits = LittleEndian(data, 21, 4);
    return Sized(ImageKind::Webp, (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
  }
  return std::nullopt;
}

}  // namespace

std::optional<ImageHeader> ReadImageHeader(std::string_view data) {
  if (StartsWith(data, "\x89PNG\r\n\x1A\n")) return PngHeader(data);
  if (StartsWith(data, "\xFF\xD8\xFF")) return JpegHeader(data);
  if (StartsWith(data, "GIF87a") || StartsWith(data, "GIF89a")) return GifHeader(data);
  if (StartsWith(data, "BM")) return BmpHeader(data);
  if (StartsWith(data, std::string_view("II*\0", 4)) ||
      StartsWith(data, std::string_view("MM\0*", 4)))
    return TiffHeader(data);
  if (StartsWith(data, "RIFF") && Fits(data, 8, 4) && data.substr(8, 4) == "WEBP")
    return WebpHeader(data);
  return std::nullopt;
}

}  // namespace tessaly
