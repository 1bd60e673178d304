#pragma once
// One text value of the user's settings, looked up by a Windows-style registry
// path. Linux has no registry, so each value is a small file:
//
//   $XDG_CONFIG_HOME/tessaly/registry/<root>/<key path>/<value name>
//
// ($XDG_CONFIG_HOME defaults to ~/.config). The key path's backslashes become
// folders; the file's bytes up to the first zero byte are the value. Roots:
// 1 HKEY_CLASSES_ROOT, 2 HKEY_CURRENT_CONFIG, 3 HKEY_CURRENT_USER,
// 4 HKEY_LOCAL_MACHINE, 5 HKEY_USERS, any other number HKEY_CURRENT_USER.
// The browser's start page, for instance, is read from
//   ~/.config/tessaly/registry/HKEY_CURRENT_USER/Software/Microsoft/Internet Explorer/Main/Start
//   Page

#include "text/types.h"

namespace tessaly {

// The empty Text when the value does not exist or cannot be read.
Text GetRegistryText(int root, const Text& path);

}  // namespace tessaly
