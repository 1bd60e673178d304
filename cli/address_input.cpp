#include "cli/address_input.h"

#include "cli/resolve_address.h"

namespace tessaly::cli {
namespace {

std::string Trimmed(const std::string& line) {
  const std::size_t start = line.find_first_not_of(" \t\r");
  if (start == std::string::npos) return {};
  return line.substr(start, line.find_last_not_of(" \t\r") - start + 1);
}

void Keep(const std::string& line, std::vector<std::string>& addresses) {
  const std::string address = Trimmed(line);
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
