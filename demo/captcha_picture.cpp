#include "demo/captcha_picture.h"

#include <gd.h>
#include <gdfontg.h>

#include "demo/http_helpers.h"

namespace tessaly::demo {

std::string CaptchaPng(const std::string& code) {
  gdImagePtr image = gdImageCreateTrueColor(100, 36);
  gdImageFilledRectangle(image, 0, 0, 99, 35, gdTrueColor(250, 250, 240));
  const std::string noise = RandomText("0123456789", 24);
  for (std::size_t i = 0; i + 3 < noise.size(); i += 4)
    gdImageLine(image, (noise[i] - '0') * 10, (noise[i + 1] - '0') * 4,
                (noise[i + 2] - '0') * 10 + 9, (noise[i + 3] - '0') * 4,
                gdTrueColor(170, 190, 210));
  for (std::size_t i = 0; i < code.size(); ++i) {
    const int dy = (noise[i] - '0') % 8;
    gdImageChar(image, gdFontGetGiant(), 18 + static_cast<int>(i) * 17, 6 + dy, code[i],
                gdTrueColor(30 + 40 * static_cast<int>(i), 40, 120));
  }
  int size = 0;
  void* png = gdImagePngPtr(image, &size);
  std::string bytes(static_cast<const char*>(png), static_cast<std::size_t>(size));
  gdFree(png);
  gdImageDestroy(image);
  return bytes;
}

}  // namespace tessaly::demo
