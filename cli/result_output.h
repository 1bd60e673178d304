#pragma once
// How one address's result is written: readable text or one JSON line on
// standard output, and the notes and the failure on standard error.

#include <string>

#include "cli/address_result.h"
#include "cli/options.h"

namespace tessaly::cli {

// What goes to standard output for each address.
struct OutputStyle {
  OutputFormat format = OutputFormat::text;
  std::optional<ShellProgram> print;  // text: only the command, one line per file
  bool aria2 = false;                 // the gid beside the addresses
};

// For standard output: the result's lines, whole; empty text for a failure.
std::string FormatResult(const AddressResult& result, const OutputStyle& style);
// For standard error: "tessaly-cli: ADDRESS: ..." lines.
std::string FormatProblems(const AddressResult& result);

}  // namespace tessaly::cli
