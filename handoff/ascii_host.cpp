#include "handoff/ascii_host.h"

#include <idn2.h>

#include <algorithm>
#include <memory>

#include "text/lazy_library.h"
#include "text/types.h"
#include "text/utf8.h"
#include "web/address_split.h"
#include "web/percent_encoding.h"

namespace tessaly {
namespace {

struct Idn2Api {
  decltype(&idn2_to_ascii_8z) toAscii;
  decltype(&idn2_free) free;
};

// Opened on first use, as libcurl is: most hand-offs never need it.
const Idn2Api* Idn2() {
  static const Idn2Api* api = []() -> const Idn2Api* {
    static auto* library = new LazyLibrary({"libidn2.so.0"});
    auto* table = new Idn2Api();
    if (!library->Resolve(table->toAscii, "idn2_to_ascii_8z") ||
        !library->Resolve(table->free, "idn2_free"))
      return nullptr;
    return table;
  }();
  return api;
}

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::variant<std::string, AsciiHostProblem> WithAsciiHost(std::string_view address) {
  const std::optional<AddressParts> parts = SplitAddress(address);
  if (!parts) {
    if (IsAscii(address)) return std::string(address);
    return AsciiHostProblem::unsplittable;
  }
  // A host written with escapes ("%E4%B8%AD.example", as a decoded link's
  // address is encoded for its request line): curl and wget read the bytes
  // the escapes stand for, aria2 looks up the escapes themselves.
  const std::string host = PercentDecode(parts->host);
  if (IsAscii(host)) return std::string(address);
  const Idn2Api* idn2 = Idn2();
  if (idn2 == nullptr) return AsciiHostProblem::noLibrary;
  const std::string utf8 = IsValidUtf8(host) ? host : GbkToUtf8(Text(host));
  // libidn2 reads up to the first zero byte: the name after it would go unread.
  if (utf8.find('\0') != std::string::npos) return AsciiHostProblem::noIdnaForm;
  char* converted = nullptr;
  const int result = idn2->toAscii(utf8.c_str(), &converted, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
  const std::unique_ptr<char, void (*)(void*)> owned(converted, idn2->free);
  if (result != IDN2_OK || converted == nullptr) return AsciiHostProblem::noIdnaForm;
  const std::size_t hostAt = static_cast<std::size_t>(parts->host.data() - address.data());
  std::string out(address.substr(0, hostAt));
  out += converted;
  out.append(address.substr(hostAt + parts->host.size()));
  return out;
}

}  // namespace tessaly
