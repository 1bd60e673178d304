#pragma once
// Small images drawn with libgd for the tests: a captcha-sized picture with a
// red left half and a blue right half, in any format libgd writes.

#include <gd.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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

// A progressive JPEG (libgd writes one for an interlaced picture) of a plain
// picture, whose last scan is then repeated: cheap to send, one pass over the
// whole picture per copy to decode.
inline Bytes ProgressiveJpegRepeatingScan(int side, int repeats) {
  gdImagePtr image = gdImageCreateTrueColor(side, side);
  gdImageInterlace(image, 1);
  int size = 0;
  void* data = gdImageJpegPtr(image, &size, 75);
  gdImageDestroy(image);
  std::string jpeg(static_cast<const char*>(data), static_cast<std::size_t>(size));
  gdFree(data);
  // The last scan with the Huffman table written just before it, up to EOI.
  const std::size_t lastScan = jpeg.rfind("\xFF\xDA");
  const std::size_t table = jpeg.rfind("\xFF\xC4", lastScan);
  const std::size_t start = table > jpeg.rfind("\xFF\xDA", lastScan - 1) ? table : lastScan;
  const std::string scan = jpeg.substr(start, jpeg.size() - 2 - start);
  std::string out = jpeg.substr(0, jpeg.size() - 2);
  out.reserve(out.size() + scan.size() * repeats + 2);
  for (int k = 0; k < repeats; ++k) out += scan;
  return Bytes(out + "\xFF\xD9");
}

// One directory entry of a TIFF: a value of BYTE/SHORT/LONG/... type, or of
// LONG8, which does not fit the entry and is written after the directory.
struct TiffEntry {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint64_t value;
  std::uint32_t count = 1;
};

constexpr std::uint16_t kTiffByte = 1, kTiffShort = 3, kTiffLong = 4, kTiffRational = 5,
                        kTiffSshort = 8, kTiffSlong = 9, kTiffLong8 = 16;

// A 16 x 16 8-bit grey TIFF in one uncompressed strip, with the width and
// length entries given (in the order given), in either byte order.
inline Bytes GreyTiff(bool bigEndian, std::initializer_list<TiffEntry> sizeEntries) {
  std::string out;
  const auto put = [&](std::uint64_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) {
      const int shift = 8 * (bigEndian ? bytes - 1 - k : k);
      out.push_back(static_cast<char>(value >> shift));
    }
  };
  std::vector<TiffEntry> entries(sizeEntries);
  const std::size_t count = entries.size() + 7;
  const std::size_t afterDirectory = 8 + 2 + 12 * count + 4;
  std::size_t longs8 = 0;
  for (const TiffEntry& entry : entries) longs8 += entry.type == kTiffLong8 ? 1 : 0;
  const std::size_t pixels = afterDirectory + 8 * longs8;
  entries.insert(entries.end(), {{258, kTiffShort, 8},
                                 {259, kTiffShort, 1},
                                 {262, kTiffShort, 1},
                                 {273, kTiffLong, pixels},
                                 {277, kTiffShort, 1},
                                 {278, kTiffLong, 16},
                                 {279, kTiffLong, 256}});
  out += bigEndian ? std::string("MM\0*", 4) : std::string("II*\0", 4);
  put(8, 4);
  put(count, 2);
  std::string extra;
  for (const TiffEntry& entry : entries) {
    put(entry.tag, 2);
    put(entry.type, 2);
    put(entry.count, 4);
    switch (entry.type) {
      case kTiffByte:
        put(entry.value, 1);
        put(0, 3);
        break;
      case kTiffShort:
      case kTiffSshort:
        put(entry.value, 2);
        put(0, 2);
        break;
      case kTiffLong8: {
        put(afterDirectory + extra.size(), 4);
        std::swap(out, extra);
        put(entry.value, 8);
        std::swap(out, extra);
        break;
      }
      default:
        put(entry.value, 4);
    }
  }
  put(0, 4);
  out += extra;
  for (int k = 0; k < 256; ++k) out.push_back(static_cast<char>(k));
  return Bytes(out);
}

#ifdef TESSALY_TEST_DATA_DIR
// A file kept under tests/image/regressions (tests only: the benchmarks have no data folder).
inline Bytes Regression(const std::string& name) {
  std::ifstream in(std::string(TESSALY_TEST_DATA_DIR) + "/image/regressions/" + name,
                   std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return Bytes(bytes.str());
}
#endif

}  // namespace tessaly::testing
