#pragma once
// The one place where the system's Chinese literals, written in UTF-8 in the
// sources, become the GBK bytes the system works in. Callers keep the result
// in a function-local static so each literal is converted once.

#include <string_view>

#include "text/types.h"

namespace tessaly {

// GBK form of a UTF-8 literal; characters GBK lacks become "?".
Text GbkLiteral(std::string_view utf8);

}  // namespace tessaly
