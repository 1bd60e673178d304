#include "web/page_address.h"

#include "text/ascii_case.h"
#include "text/utf8.h"

namespace tessaly {
namespace {

constexpr std::string_view kSchemeEnd = "://";
constexpr std::string_view kSchemeLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-.";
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

  std::string_view rest = trimmed;
  // "://" in a query ("a.example/go?to=http://b") names no scheme.
  const std::size_t schemeEnd = rest.find(kSchemeEnd);
  const bool schemeGiven =
      schemeEnd != npos && rest.substr(0, schemeEnd).find_first_not_of(kSchemeLetters) == npos;
  if (schemeGiven) {
    const std::string_view scheme = rest.substr(0, schemeEnd + kSchemeEnd.size());
    const bool http = (scheme.size() == 7 && StartsWithIgnoringAsciiCase(scheme, "http://")) ||
                      (scheme.size() == 8 && StartsWithIgnoringAsciiCase(scheme, "https://"));
    if (!http) return PageAddressProblem::notHttp;
    rest.remove_prefix(scheme.size());
  }
  std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = host.rfind('@'); at != npos) host.remove_prefix(at + 1);
  // A port, when given, is digits; the name before it is what is looked up.
  std::string_view name = host;
  const std::size_t colon = host.rfind(':');
  const bool portGiven = colon != npos && host.find(']', colon) == npos;
  if (portGiven) {
    const std::string_view port = host.substr(colon + 1);
    if (port.empty() || port.find_first_not_of("0123456789") != npos)
      return PageAddressProblem::noHost;
    name = host.substr(0, colon);
  }
  if (name.empty() || HoldsControlOrBlank(name)) return PageAddressProblem::noHost;
  const bool looksLikeHost = name.find_first_of(".[") != npos || name == "localhost" || portGiven;
  if (!schemeGiven && !looksLikeHost) return PageAddressProblem::noHost;
  return PageAddressProblem::none;
}

std::string PageAddressWords(PageAddressProblem problem) {
  switch (problem) {
    case PageAddressProblem::none:
      return {};
    case PageAddressProblem::empty:
      return "the page address is empty";
    case PageAddressProblem::tooLong:
      return "the page address is longer than " + std::to_string(kLongestPageAddress) + " bytes";
    case PageAddressProblem::zeroByte:
      return "the page address holds a zero byte";
    case PageAddressProblem::notUtf8:
      return "the page address is not valid UTF-8";
    case PageAddressProblem::notHttp:
      return "the page address is no http or https address";
    case PageAddressProblem::noHost:
      return "the page address names no host";
  }
  return "the page address cannot be read";
}

}  // namespace tessaly
