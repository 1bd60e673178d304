/*
 * Derives the settings path from environment variables alone, without touching the disk.
 */
#include "text/config_home.h"

#include <cstdlib>

namespace tessaly {

std::string ConfigHome() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') return xdg;
  // An empty HOME would otherwise give "/.config".
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    return std::string(home) + "/.config";
  return {};
}

}  // namespace tessaly
