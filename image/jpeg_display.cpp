#include "image/jpeg_display.h"

// jpeglib.h needs FILE and size_t declared first.
#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include "image/image_limits.h"

namespace tessaly {
namespace {

// libjpeg's standard handler ends the process on an error; this one jumps back
// to the decoder's caller instead. Warnings are not errors and are ignored,
// except that data ending too soon (which libjpeg would pad with grey) means
// a truncated download: no picture.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  bool truncated;
};

[[noreturn]] void OnError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void OnMessage(j_common_ptr info, int level) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  if (level < 0 && errors->base.msg_code == JWRN_JPEG_EOF) errors->truncated = true;
}

// libjpeg-turbo's own tools bound the scans from the progress monitor; the
// clock is read there too. libjpeg calls it for every row of blocks it reads
// (each scan of a progressive image) and every row it writes, so a hostile
// image is stopped within one row of the limit.
struct ProgressMonitor {
  jpeg_progress_mgr base;
  std::chrono::steady_clock::time_point deadline;
};

void OnProgress(j_common_ptr info) {
  const auto* monitor = reinterpret_cast<const ProgressMonitor*>(info->progress);
  const int scan = reinterpret_cast<j_decompress_ptr>(info)->input_scan_number;
  if (scan > kMostJpegScans || std::chrono::steady_clock::now() > monitor->deadline)
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// The largest picture the box is given: a captcha is far smaller, and a header
// that claims more is not worth the memory.
constexpr JDIMENSION kLargestSide = 8192;

// Fills picture, or answers false. Only trivially destructible objects live in
// this frame, so jumping back into it on an error skips no destructor; the
// picture belongs to the caller, who drops it on failure.
bool ReadJpeg(const Bytes& jpeg, std::chrono::milliseconds budget, DecodedPicture& picture) {
  jpeg_decompress_struct info{};
  ErrorManager errors{};
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnError;
  errors.base.emit_message = OnMessage;
  ProgressMonitor monitor{};
  monitor.base.progress_monitor = OnProgress;
  monitor.deadline = std::chrono::steady_clock::now() + budget;
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  info.progress = &monitor.base;
  jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.view().size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width > kLargestSide ||
      info.image_height > kLargestSide) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = info.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&info);
  picture.width = static_cast<int>(info.output_width);
  picture.height = static_cast<int>(info.output_height);
  picture.channels = info.output_components;
  const std::size_t stride = static_cast<std::size_t>(picture.width) * picture.channels;
  picture.pixels.resize(stride * static_cast<std::size_t>(picture.height));
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = picture.pixels.data() + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return !errors.truncated;
}

}  // namespace

std::optional<DecodedPicture> DecodeJpegForDisplay(const Bytes& jpeg) {
  return DecodeJpegForDisplay(jpeg, kDisplayDecodeBudget);
}

std::optional<DecodedPicture> DecodeJpegForDisplay(const Bytes& jpeg,
                                                   std::chrono::milliseconds budget) {
  if (jpeg.empty()) return std::nullopt;
  DecodedPicture picture;
  if (!ReadJpeg(jpeg, budget, picture)) return std::nullopt;
  return picture;
}

}  // namespace tessaly
