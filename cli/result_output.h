#pragma once
// How one address's result is written: readable text or one JSON line on
// standard output, and the notes and the failure on standard error.

#include <string>

#include "cli/address_result.h"
#include "cli/options.h"

namespace tessaly::cli {

// For standard output: the result's lines, whole; empty text for a failure.
std::string FormatResult(const AddressResult& result, OutputFormat format);
// For standard error: "tessaly-cli: ADDRESS: ..." lines.
std::string FormatProblems(const AddressResult& result);

}  // namespace tessaly::cli
