#include "cli/address_input.h"

#include "cli/resolve_address.h"
#include "cli/terminal_text.h"

namespace tessaly::cli {
namespace {

void Keep(const std::string& line, std::vector<std::string>& addresses) {
  const std::string address = TrimmedLine(line);
  if (!address.empty() && address[0] != '#') addresses.push_back(address);
}

}  // namespace

bool ReadAddressLines(std::FILE* input, std::vector<std::string>& addresses) {
  // One byte over the limit is enough to refuse the address later.
  constexpr std::size_t kKept = kMaxAddressBytes + 1;
  std::string line;
  for (int c = std::fgetc(input); c != EOF; c = std::fgetc(input)) {
    if (c == '\n') {
      Keep(line, addresses);
      line.clear();
    } else if (line.size() < kKept) {
      line += static_cast<char>(c);
    }
  }
  Keep(line, addresses);
  return std::ferror(input) == 0;
}

}  // namespace tessaly::cli
