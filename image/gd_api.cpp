/*
 * Loads libgd at run time and hands out one shared table of its functions. The first call of Gd
 * that is not hidden opens the library, fills the table and silences the error output; later calls
 * get the same pointer. A null from a failed load is kept too, so loading is not tried again.
 */
#include "image/gd_api.h"

#include <atomic>
#include <cstdarg>

#include "text/lazy_library.h"

namespace tessaly {
namespace {

void Quiet(int, const char*, va_list) {}

// libtiff comes with libgd; its handlers are set through the same library.
using TiffHandler = void (*)(const char*, const char*, va_list);
using SetTiffHandler = TiffHandler (*)(TiffHandler);

}  // namespace

namespace {
// Atomic, since Gd may read it on one thread while a test sets it on another.
std::atomic<bool> hidden{false};
}  // namespace

void HideGdForTesting() { hidden = true; }
void RestoreGd() { hidden = false; }

const GdApi* Gd() {
  // Tested ahead of the static below, so hiding leaves a loaded table in place and RestoreGd
  // brings it straight back.
  if (hidden) return nullptr;
  // Never destroyed: a step may still decode while the process ends.
  static const GdApi* api = []() -> const GdApi* {
    static auto* library = new LazyLibrary({"libgd.so.3"});
    auto* table = new GdApi();
    decltype(&gdSetErrorMethod) setErrorMethod = nullptr;
    // One missing function makes the whole table unusable, so callers need not test single
    // entries.
    const bool complete = library->Resolve(table->createFromPng, "gdImageCreateFromPngPtr") &&
                          library->Resolve(table->createFromJpeg, "gdImageCreateFromJpegPtr") &&
                          library->Resolve(table->createFromGif, "gdImageCreateFromGifPtr") &&
                          library->Resolve(table->createFromBmp, "gdImageCreateFromBmpPtr") &&
                          library->Resolve(table->createFromTiff, "gdImageCreateFromTiffPtr") &&
                          library->Resolve(table->createFromWebp, "gdImageCreateFromWebpPtr") &&
                          library->Resolve(table->bmp, "gdImageBmpPtr") &&
                          library->Resolve(table->jpeg, "gdImageJpegPtr") &&
                          library->Resolve(table->gif, "gdImageGifPtr") &&
                          library->Resolve(table->tiff, "gdImageTiffPtr") &&
                          library->Resolve(table->png, "gdImagePngPtr") &&
                          library->Resolve(table->destroy, "gdImageDestroy") &&
                          library->Resolve(table->free, "gdFree") &&
                          library->Resolve(setErrorMethod, "gdSetErrorMethod");
    if (!complete) return nullptr;
    setErrorMethod(Quiet);
    SetTiffHandler setTiff = nullptr;
    // Not part of `complete`: images decode without these two. A null handler makes libtiff print
    // nothing.
    if (library->Resolve(setTiff, "TIFFSetWarningHandler")) setTiff(nullptr);
    if (library->Resolve(setTiff, "TIFFSetErrorHandler")) setTiff(nullptr);
    return table;
  }();
  return api;
}

}  // namespace tessaly
