#include "web/page_address.h"

#include "text/ascii_case.h"
#include "text/utf8.h"
#include "translation/translation.h"
#include "web/address_split.h"

namespace tessaly {
namespace {

constexpr std::size_t npos = std::string_view::npos;

bool HoldsControlOrBlank(std::string_view text) {
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code <= 0x20 || code == 0x7F) return true;
  }
  return false;
}

}  // namespace

std::string_view WithoutBlanksAround(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

PageAddressProblem PageAddressProblemOf(std::string_view address) {
  const std::string_view trimmed = WithoutBlanksAround(address);
  if (trimmed.empty()) return PageAddressProblem::empty;
  if (address.size() > kLongestPageAddress) return PageAddressProblem::tooLong;
  if (trimmed.find('\0') != npos) return PageAddressProblem::zeroByte;
  if (!IsValidUtf8(trimmed)) return PageAddressProblem::notUtf8;

  const std::optional<AddressParts> parts = SplitAddress(trimmed);
  if (!parts) return PageAddressProblem::noHost;
  if (parts->hasScheme && !EqualsIgnoringAsciiCase(parts->scheme, "http") &&
      !EqualsIgnoringAsciiCase(parts->scheme, "https"))
    return PageAddressProblem::notHttp;
  // A port, when given, is digits; the name before it is what is looked up.
  if (parts->hasPort &&
      (parts->port.empty() || parts->port.find_first_not_of("0123456789") != npos))
    return PageAddressProblem::noHost;
  const std::string_view name = parts->host;
  if (name.empty() || HoldsControlOrBlank(name)) return PageAddressProblem::noHost;
  const bool looksLikeHost =
      name.find_first_of(".[") != npos || name == "localhost" || parts->hasPort;
  if (!parts->hasScheme && !looksLikeHost) return PageAddressProblem::noHost;
  return PageAddressProblem::none;
}

std::string PageAddressWords(PageAddressProblem problem) {
  switch (problem) {
    case PageAddressProblem::none:
      return {};
    case PageAddressProblem::empty:
      return Tr("the page address is empty");
    case PageAddressProblem::tooLong:
      return Filled(Tr("the page address is longer than %s bytes"),
                    {std::to_string(kLongestPageAddress)});
    case PageAddressProblem::zeroByte:
      return Tr("the page address holds a zero byte");
    case PageAddressProblem::notUtf8:
      return Tr("the page address is not valid UTF-8");
    case PageAddressProblem::notHttp:
      return Tr("the page address is no http or https address");
    case PageAddressProblem::noHost:
      return Tr("the page address names no host");
  }
  return Tr("the page address cannot be read");
}

}  // namespace tessaly
