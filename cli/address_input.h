#pragma once
// Page addresses from a file or standard input: one per line; blank lines and
// lines starting with '#' are skipped.

#include <cstdio>
#include <string>
#include <vector>

namespace tessaly::cli {

// Reads to the end. A line is kept only up to a little more than the longest
// address accepted, so an endless line cannot fill the memory. False when
// reading failed.
bool ReadAddressLines(std::FILE* input, std::vector<std::string>& addresses);

}  // namespace tessaly::cli
