#include "handoff/handoff_record.h"

#include <algorithm>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>

#include "handoff/ascii_host.h"
#include "handoff/contacted_host.h"
#include "handoff/wrapped_link.h"
#include "text/ascii_case.h"
#include "text/text_ops.h"
#include "text/utf8.h"
#include "web/address_encoding.h"
#include "web/address_split.h"
#include "web/percent_encoding.h"
#include "web/request_headers.h"

namespace tessaly {
namespace {

constexpr const char* kFallbackName = "download";
constexpr std::size_t kLongestName = 255;  // bytes, as most file systems allow

// An address a downloader fetches as the tool would request it: "http://" in
// front when no scheme is named; a scheme in capitals is written in lower
// case. Links carry ftp addresses too, and curl, wget and aria2 take them.
std::optional<Text> DownloadAddress(const Text& address) {
  std::string out(address.view());
  if (TrimBothEnds(address).empty()) return std::nullopt;
  // "magnet:?..." names no scheme that "://" would show: it is no host's.
  if (LinkKindOf(out) != LinkKind::fileAddress) return std::nullopt;
  std::size_t schemeLength = 0;
  if (StartsWithIgnoringAsciiCase(out, "http://")) schemeLength = 7;
  if (StartsWithIgnoringAsciiCase(out, "https://")) schemeLength = 8;
  if (StartsWithIgnoringAsciiCase(out, "ftp://")) schemeLength = 6;
  if (schemeLength == 0) {
    if (out.find("://") != std::string::npos) return std::nullopt;
    out = "http://" + out;
    schemeLength = 7;
  }
  std::transform(out.begin(), out.begin() + schemeLength, out.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  const std::string_view rest = std::string_view(out).substr(schemeLength);
  if (rest.empty() || rest.front() == '/') return std::nullopt;  // no host
  return Text(out);
}

// The last path segment: after the host, without query or fragment.
std::string_view LastSegment(std::string_view address) {
  const std::size_t scheme = address.find("://");
  std::string_view rest = scheme == std::string_view::npos ? address : address.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("?#"));
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return {};  // the host alone
  return rest.substr(rest.find_last_of('/') + 1);
}

// Characters that would break a path, fool a terminal or hide in a listing.
bool IsUnsafeCodePoint(char32_t point) {
  return point < 0x20 || point == 0x7F || (point >= 0x80 && point <= 0x9F) || point == '/' ||
         point == '\\' || point == 0x2028 || point == 0x2029 ||
         (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069) ||
         point == 0x200E || point == 0x200F || point == 0x061C ||  // bidi marks
         point == 0xFFFD || point == '$';  // aria2 expands "${NAME}" in a name
}

// Each unsafe character, and each ill-formed part the decoder meets, becomes "_".
std::string ReplaceUnsafe(std::string_view utf8) {
  std::string out;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto [point, length] = DecodeUtf8At(utf8, at);
    if (IsUnsafeCodePoint(point)) {
      out += '_';
    } else {
      out.append(utf8.substr(at, length));
    }
    at += length;
  }
  return out;
}

// Cut at a character boundary, keeping a short extension.
std::string Shortened(std::string name) {
  if (name.size() <= kLongestName) return name;
  std::string extension;
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && name.size() - dot <= 16) extension = name.substr(dot);
  std::size_t cut = kLongestName - extension.size();
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut) + extension;
}

// Percent-decoded bytes as text: UTF-8 when they are UTF-8, else GBK.
std::string PercentDecodedText(std::string_view encoded) {
  std::string bytes = PercentDecode(encoded);
  if (IsValidUtf8(bytes)) return bytes;
  std::replace(bytes.begin(), bytes.end(), '\0', '_');
  return GbkToUtf8(Text(bytes));
}

// A name made safe as one path component, or empty when nothing of it is left.
std::string SafeFileName(std::string name) {
  name = ReplaceUnsafe(name);
  if (name == "." || name == "..") return {};
  // A leading "-" would read as an option to a program handed the name, and
  // a leading "." would make a hidden file: a command pasted in the home
  // folder must not write the shell's own ".bashrc".
  for (char& c : name) {
    if (c != '-' && c != '.') break;
    c = '_';
  }
  return Shortened(std::move(name));
}

// The "dn" (display name) parameter of a magnet link, as written; empty when
// there is none.
std::string_view MagnetDisplayName(std::string_view magnet) {
  const std::size_t ask = magnet.find('?');
  if (ask == std::string_view::npos) return {};
  std::string_view rest = magnet.substr(ask + 1);
  while (!rest.empty()) {
    const std::string_view pair = rest.substr(0, rest.find('&'));
    if (StartsWithIgnoringAsciiCase(pair, "dn=")) return pair.substr(3);
    if (pair.size() == rest.size()) break;
    rest.remove_prefix(pair.size() + 1);
  }
  return {};
}

// The name field of "ed2k://|file|NAME|SIZE|HASH|...".
std::string_view Ed2kFileName(std::string_view ed2k) {
  constexpr std::string_view kStart = "ed2k://|file|";
  if (!StartsWithIgnoringAsciiCase(ed2k, kStart)) return {};
  const std::string_view rest = ed2k.substr(kStart.size());
  return rest.substr(0, rest.find('|'));
}

bool IsCookieNameByte(unsigned char code) {
  return code > 0x20 && code < 0x7F && code != '=' && code != ';' && code != ',';
}
bool IsCookieValueByte(unsigned char code) { return code >= 0x20 && code < 0x7F && code != ';'; }

bool HoldsNonAscii(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The Cookie line, and how many pairs were left out for bytes outside ASCII.
std::pair<std::string, std::size_t> CookieLine(const std::vector<CookiePair>& cookies) {
  std::string line;
  std::size_t nonAscii = 0;
  for (const CookiePair& pair : cookies) {
    const std::string_view name = pair.name.view();
    const std::string_view value = pair.value.view();
    if (HoldsNonAscii(name) || HoldsNonAscii(value)) {
      ++nonAscii;
      continue;
    }
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
          return IsCookieNameByte(static_cast<unsigned char>(c));
        }))
      continue;
    if (!std::all_of(value.begin(), value.end(),
                     [](char c) { return IsCookieValueByte(static_cast<unsigned char>(c)); }))
      continue;
    if (!line.empty()) line += "; ";
    line.append(name).append("=").append(value);
  }
  return {line, nonAscii};
}

}  // namespace

std::optional<Text> UnwrappedAddress(AddressBox box, const Text& boxAddress) {
  if (box == AddressBox::plain) return DownloadAddress(boxAddress);
  // The box's own scheme outermost; any wrapper may stand inside it.
  const LinkWrapper expected =
      box == AddressBox::thunder ? LinkWrapper::thunder : LinkWrapper::flashget;
  const LinkDecoding decoding = DecodeWrappedLink(boxAddress.view());
  if (!decoding.link || decoding.link->wrappers.front() != expected ||
      decoding.link->kind != LinkKind::fileAddress)
    return std::nullopt;
  return Text(decoding.link->address);
}

LinkKind BoxLinkKind(AddressBox box, const Text& boxAddress) {
  if (box == AddressBox::plain) return LinkKindOf(TrimBothEnds(boxAddress).view());
  const LinkDecoding decoding = DecodeWrappedLink(boxAddress.view());
  return decoding.link ? decoding.link->kind : LinkKind::fileAddress;
}

std::optional<HandoffRecord> MagnetRecordFor(AddressBox box, const Text& boxAddress) {
  // The plain box's text is checked as a link's inside is.
  const Text text = TrimBothEnds(boxAddress);
  const LinkDecoding decoding = box == AddressBox::plain
                                    ? CheckedLinkAddress(std::string(text.view()))
                                    : DecodeWrappedLink(text.view());
  if (!decoding.link || decoding.link->kind != LinkKind::magnet) return std::nullopt;
  HandoffRecord record;
  record.address = decoding.link->requestAddress;
  // aria2 names a torrent's files from its metadata; no Referer, cookie or
  // agent belongs to the swarm.
  return record;
}

std::string SaveNameFor(const Text& address) {
  const Text segment(LastSegment(address.view()));
  // A UTF-8 site percent-encodes its names as UTF-8; raw bytes in the tool's
  // text are GBK, and older sites percent-encode GBK.
  std::string name = PercentDecode(GbkToUtf8(segment));
  if (!IsValidUtf8(name)) name = PercentDecodedText(segment.view());
  name = SafeFileName(std::move(name));
  return name.empty() ? kFallbackName : name;
}

std::string ReadableFileName(const Text& address) {
  switch (LinkKindOf(address.view())) {
    case LinkKind::fileAddress:
      return SaveNameFor(address);
    case LinkKind::magnet: {
      // A form value: "+" stands for a blank there.
      std::string name(MagnetDisplayName(address.view()));
      std::replace(name.begin(), name.end(), '+', ' ');
      return SafeFileName(PercentDecodedText(name));
    }
    case LinkKind::ed2k:
      return SafeFileName(PercentDecodedText(Ed2kFileName(address.view())));
  }
  return {};
}

std::vector<CookiePair> CookiePairsOf(std::string_view cookieLine) {
  // Names hold no "=" or ";" and values no ";": "; " parts them exactly.
  std::vector<CookiePair> pairs;
  while (!cookieLine.empty()) {
    const std::size_t end = cookieLine.find("; ");
    const std::string_view pair = cookieLine.substr(0, end);
    const std::size_t equals = pair.find('=');
    if (equals != std::string_view::npos)
      pairs.push_back({Text(pair.substr(0, equals)), Text(pair.substr(equals + 1))});
    if (end == std::string_view::npos) break;
    cookieLine.remove_prefix(end + 2);
  }
  return pairs;
}

std::optional<HandoffRecord> BuildHandoffRecord(AddressBox box, const Text& boxAddress,
                                                const Text& downloadPageUrl,
                                                const std::vector<CookiePair>& cookies) {
  const std::optional<Text> address = UnwrappedAddress(box, boxAddress);
  if (!address) return std::nullopt;
  // A host outside ASCII goes in its IDNA form: percent-encoded, no
  // downloader could contact it.
  const auto ascii = WithAsciiHost(address->view());
  if (!std::holds_alternative<std::string>(ascii)) return std::nullopt;
  HandoffRecord record;
  record.address = EncodeForRequestLine(std::get<std::string>(ascii));
  // No host, or one that downloaders could read two ways: no cookie scope is right.
  if (!ContactedAddressOf(record.address)) return std::nullopt;
  if (const auto page = DownloadAddress(TrimBothEnds(downloadPageUrl))) {
    const auto asciiPage = WithAsciiHost(page->view());
    if (std::holds_alternative<std::string>(asciiPage))
      record.referer = EncodeForRequestLine(std::get<std::string>(asciiPage));
  }
  record.userAgent = GbkToUtf8(AgentFor(Text()));
  // Cookies go with http and https alone, whatever the caller listed.
  if (HasHttpScheme(record.address))
    std::tie(record.cookies, record.nonAsciiCookiesLeftOut) = CookieLine(cookies);
  // A link's bytes are UTF-8 or GBK as its site wrote them, not the tool's
  // GBK: named from their request form, as the plain box holds it.
  record.fileName = SaveNameFor(
      box == AddressBox::plain ? *address : Text(EncodeForRequestLine(address->view())));
  return record;
}

HandoffRefusal HandoffRefusalOf(AddressBox box, const Text& boxAddress) {
  const std::optional<Text> address = UnwrappedAddress(box, boxAddress);
  if (address) {
    const auto ascii = WithAsciiHost(address->view());
    if (const auto* problem = std::get_if<AsciiHostProblem>(&ascii)) return {*problem};
  }
  return {};
}

}  // namespace tessaly
