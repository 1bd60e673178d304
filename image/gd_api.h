#pragma once
// Internal: libgd, opened on first use (see LazyLibrary), with its warnings
// and libtiff's routed to silence: the system logs nothing.

#include <gd.h>

namespace tessaly {

struct GdApi {
  decltype(&gdImageCreateFromPngPtr) createFromPng;
  decltype(&gdImageCreateFromJpegPtr) createFromJpeg;
  decltype(&gdImageCreateFromGifPtr) createFromGif;
  decltype(&gdImageCreateFromBmpPtr) createFromBmp;
  decltype(&gdImageCreateFromTiffPtr) createFromTiff;
  decltype(&gdImageCreateFromWebpPtr) createFromWebp;
  decltype(&gdImageBmpPtr) bmp;
  decltype(&gdImageJpegPtr) jpeg;
  decltype(&gdImageGifPtr) gif;
  decltype(&gdImageTiffPtr) tiff;
  decltype(&gdImagePngPtr) png;
  decltype(&gdImageDestroy) destroy;
  decltype(&gdFree) free;
};

// Null when libgd cannot be loaded (then no image decodes).
const GdApi* Gd();

// For tests: from now on Gd() answers null, as if libgd could not be loaded,
// until RestoreGd. Only while no image is decoded.
void HideGdForTesting();
void RestoreGd();

}  // namespace tessaly
