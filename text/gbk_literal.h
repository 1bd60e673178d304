#pragma once
// The one place where the system's Chinese literals, written in UTF-8 in the
// sources, become the GBK bytes the system works in.

#include <string_view>

#include "text/types.h"

namespace tessaly {

// The GBK form of a UTF-8 literal, converted on first use and kept for the
// life of the process (never destroyed, so a thread still running while the
// process ends can use it). Characters GBK lacks become "?". For literals only:
// every distinct text is kept.
const Text& GbkLiteral(std::string_view utf8);

}  // namespace tessaly
