#include "cli/address_input.h"

#include "cli/resolve_address.h"
#include "cli/terminal_text.h"

namespace tessaly::cli {

std::optional<std::string> AddressReader::Next() {
  constexpr std::size_t kKept = kMaxAddressBytes + 1;
  std::string line;
  bool any = false;  // a line was begun, so the end of input ends it
  for (;;) {
    const int c = std::fgetc(input_);
    if (c == EOF) {
      failed_ = std::ferror(input_) != 0;
      if (failed_ || !any) return std::nullopt;
    } else {
      any = true;
      if (c != '\n') {
        if (line.size() < kKept) line += static_cast<char>(c);
        continue;
      }
    }
    std::string address = TrimmedLine(line);
    if (!address.empty() && address[0] != '#') return address;
    if (c == EOF) return std::nullopt;
    line.clear();
    any = false;
  }
}

}  // namespace tessaly::cli
