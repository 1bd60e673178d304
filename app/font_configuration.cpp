#include "app/font_configuration.h"

#include <fontconfig/fontconfig.h>

namespace tessaly::app {
namespace {

bool NamesACacheFolder(FcConfig* config) {
  FcStrList* folders = FcConfigGetCacheDirs(config);
  if (folders == nullptr) return false;
  const bool any = FcStrListNext(folders) != nullptr;
  FcStrListDone(folders);
  return any;
}

}  // namespace

bool LoadFontConfiguration() {
  FcConfig* config = FcConfigCreate();
  if (config == nullptr) return false;
  // Null: the file FONTCONFIG_FILE names, or the system's fonts.conf.
  const bool loaded = FcConfigParseAndLoad(config, nullptr, FcTrue) == FcTrue &&
                      NamesACacheFolder(config) && FcConfigBuildFonts(config) == FcTrue &&
                      FcConfigSetCurrent(config) == FcTrue;
  FcConfigDestroy(config);  // fontconfig keeps its own reference to the current one
  return loaded;
}

}  // namespace tessaly::app
