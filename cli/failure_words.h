#pragma once
// The steps say what failed in one GBK line in the information label; the
// command line says it in plain English words.

#include <optional>
#include <string>

#include "text/types.h"

namespace tessaly::cli {

// The exchange failure that the caption holds, in words; none when it holds
// no failure line (a description, or nothing).
std::optional<std::string> ExchangeFailureWords(const Text& caption);

}  // namespace tessaly::cli
