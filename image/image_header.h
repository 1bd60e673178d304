#pragma once
// Internal: the one place that decides what an image is and what it claims,
// read from its own first bytes the way its decoder will read them. The
// re-encoder picks the decoder from this and checks the size against it, so
// the two never disagree.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tessaly {

enum class ImageKind { Png, Jpeg, Gif, Bmp, Tiff, Webp };

struct ImageHeader {
  ImageKind kind;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int scans = 1;  // JPEG: the scans before the end of the image; 1 for the others
};

// None when the bytes are no format we decode, or when the header cannot be
// read with confidence (cut short, a size of 0, a value of a type the decoder
// may read differently): such an image is refused, not passed unchecked.
std::optional<ImageHeader> ReadImageHeader(std::string_view data);

}  // namespace tessaly
