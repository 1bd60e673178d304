#include "ui/picture_image.h"

#include <memory>
#include <vector>

#include "image/jpeg_display.h"

namespace tessaly {

QImage JpegToImage(const Bytes& jpeg) {
  std::optional<DecodedPicture> picture = DecodeJpegForDisplay(jpeg);
  if (!picture) return {};
  const QImage::Format format =
      picture->channels == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
  // The image takes the decoded pixels over instead of copying them.
  auto pixels = std::make_unique<std::vector<std::uint8_t>>(std::move(picture->pixels));
  QImage image(
      pixels->data(), picture->width, picture->height, picture->width * picture->channels, format,
      [](void* owned) { delete static_cast<std::vector<std::uint8_t>*>(owned); }, pixels.get());
  if (!image.isNull()) pixels.release();  // the image frees them now; a null one never would
  return image;
}

}  // namespace tessaly
