// The fonts' configuration the window program loads before Qt's first text
// must be the one fontconfig would load by itself: the same fonts, and the
// same font for each request the window's text and Qt's fallbacks make.
#include "app/font_configuration.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

// Under LeakSanitizer: fontconfig keeps a block of a parsed configuration
// that is no longer reachable once this test has loaded a second
// configuration beside the current one and dropped it. The program loads one
// and, in the same build, reports nothing (the Wayland test runs it to its end).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace tessaly::app {
namespace {

std::string BestFile(FcConfig* config, const char* request) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(request));
  if (pattern == nullptr) return "(unparsed)";
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return "(no match)";
  FcChar8* file = nullptr;
  std::string found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch
                          ? reinterpret_cast<const char*>(file)
                          : "(no file)";
  FcPatternDestroy(match);
  return found;
}

// The files a configuration read without applying them: the templates
// fontconfig reads for their descriptions alone.
int TemplatesRead(FcConfig* config) {
  int templates = 0;
  FcConfigFileInfoIter files;
  FcConfigFileInfoIterInit(config, &files);
  do {
    FcChar8* name = nullptr;
    FcChar8* description = nullptr;
    FcBool enabled = FcFalse;
    if (FcConfigFileInfoIterGet(config, &files, &name, &description, &enabled) == FcTrue) {
      if (enabled == FcFalse) ++templates;
      FcStrFree(name);
      FcStrFree(description);
    }
  } while (FcConfigFileInfoIterNext(config, &files) == FcTrue);
  return templates;
}

TEST(FontConfiguration, IsTheOneFontconfigLoadsByItself) {
  ASSERT_TRUE(LoadFontConfiguration());
  FcConfig* own = FcInitLoadConfigAndFonts();
  ASSERT_NE(own, nullptr);
  FcConfig* loaded = FcConfigReference(nullptr);  // the current one, without loading another
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded, own);
  // The current one is the one loaded here, not one fontconfig loaded itself.
  EXPECT_GT(TemplatesRead(own), 0);
  EXPECT_EQ(TemplatesRead(loaded), 0);
  const FcFontSet* ownFonts = FcConfigGetFonts(own, FcSetSystem);
  const FcFontSet* loadedFonts = FcConfigGetFonts(loaded, FcSetSystem);
  ASSERT_NE(ownFonts, nullptr);
  ASSERT_NE(loadedFonts, nullptr);
  EXPECT_GT(loadedFonts->nfont, 0);
  EXPECT_EQ(loadedFonts->nfont, ownFonts->nfont);
  // The window's families, the generic ones Qt falls back on, and a family
  // only an alias rule of the configuration resolves.
  for (const char* request :
       {"WenQuanYi Micro Hei:pixelsize=12", "sans-serif:lang=zh-cn", "sans-serif:lang=en", "serif",
        "monospace", "Noto Sans CJK SC", "Helvetica:weight=200", "Arial:slant=100"})
    EXPECT_EQ(BestFile(loaded, request), BestFile(own, request)) << request;
  FcConfigDestroy(loaded);
  FcConfigDestroy(own);
}

TEST(FontConfiguration, AConfigurationThatDoesNotLoadIsLeftToFontconfig) {
  char folder[] = "/tmp/tessaly-fonts-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string broken = std::string(folder) + "/fonts.conf";
  std::FILE* file = std::fopen(broken.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("<fontconfig><dir>unclosed", file);
  std::fclose(file);
  for (const std::string& path : {broken, std::string(folder) + "/missing.conf"}) {
    ASSERT_EQ(setenv("FONTCONFIG_FILE", path.c_str(), 1), 0);
    EXPECT_FALSE(LoadFontConfiguration()) << path;
  }
  ASSERT_EQ(unsetenv("FONTCONFIG_FILE"), 0);
  std::remove(broken.c_str());
  rmdir(folder);
}

}  // namespace
}  // namespace tessaly::app
