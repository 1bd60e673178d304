#pragma once
// Where the user's settings live: $XDG_CONFIG_HOME, or ~/.config when that is
// unset or not an absolute path.

#include <string>

namespace tessaly {

// Empty when neither is known. Reads the environment: call it where
// settings are read, never from a step's thread.
std::string ConfigHome();

}  // namespace tessaly
