#include "handoff/wrapped_link.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "handoff/contacted_host.h"
#include "handoff/display_text.h"
#include "text/ascii_case.h"
#include "text/base64.h"
#include "text/utf8.h"
#include "web/address_encoding.h"
#include "web/page_address.h"

namespace tessaly {
namespace {

constexpr std::string_view kFlashgetMarker = "[FLASHGET]";
constexpr std::array<std::string_view, 3> kAllowedSchemes{"http://", "https://", "ftp://"};
// What a magnet or ed2k file link starts with; "ed2k://|server|..." is none.
constexpr std::string_view kMagnetStart = "magnet:?";
constexpr std::string_view kEd2kStart = "ed2k://|file|";
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SextetOf(char c) {
  const std::size_t at = kAlphabet.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Strict Base64: the alphabet only, padding optional but never wrong.
std::optional<std::string> DecodeStrictBase64(std::string_view piece) {
  // For a piece that is empty or all "=", find_last_not_of answers npos, and adding 1 wraps it to
  // 0.
  const std::size_t body = piece.find_last_not_of('=') + 1;  // 0 when all "="
  const std::size_t padding = piece.size() - body;
  if (body == 0 || padding > 2) return std::nullopt;
  // Padding must fill the last group of four: "QQ==" passes, "QQ=" does not.
  if (padding > 0 && piece.size() % 4 != 0) return std::nullopt;
  // One letter past a full group carries six bits, too few for a byte.
  if (body % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(body / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int held = 0;
  for (std::size_t i = 0; i < body; ++i) {
    const int sextet = SextetOf(piece[i]);
    if (sextet < 0) return std::nullopt;
    // Old bits may run off the top of the unsigned word; at most the lowest twelve still matter.
    // For "QU", Q is 16 and U is 20, so bits is 1044 with 12 held; 1044 >> 4 gives 65, "A", and 4
    // bits wait for the next letter.
    bits = (bits << 6) | static_cast<std::uint32_t>(sextet);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out += static_cast<char>((bits >> held) & 0xFF);
    }
  }
  return out;
}

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The piece in Base64's standard alphabet, as it stood before a browser, a
// page or a copy changed it: browsers percent-encode "=" (now and then "+" or
// "/" too); a page that reads the link as a form value turns "+" into a blank
// or "%20"; some sites write the URL-safe alphabet; a forum wraps a long link
// over lines, indenting the next. "-", "_", a blank and a line break are never
// standard Base64, so no link that decoded before reads differently now.
std::string AsStandardBase64(std::string_view piece) {
  std::string out;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const char c = piece[i];
    if (IsLineBreak(c)) {
      // The break and the blanks around it are the wrapping, not the link.
      while (!out.empty() && IsBlank(out.back())) out.pop_back();
      while (i + 1 < piece.size() && (IsLineBreak(piece[i + 1]) || IsBlank(piece[i + 1]))) ++i;
      continue;
    }
    if (c == '%' && i + 2 < piece.size()) {
      const std::string_view code = piece.substr(i + 1, 2);
      const char byte = StartsWithIgnoringAsciiCase(code, "3D")   ? '='
                        : StartsWithIgnoringAsciiCase(code, "2B") ? '+'
                        : StartsWithIgnoringAsciiCase(code, "2F") ? '/'
                        : code == "20"                            ? '+'
                                                                  : '\0';
      if (byte != '\0') {
        out += byte;
        i += 2;
        continue;
      }
    }
    out += c == '-' ? '+' : c == '_' ? '/' : c;
  }
  // Blanks left are where "+" stood; a tab never stood for one.
  std::replace(out.begin(), out.end(), ' ', '+');
  return out;
}

// The bytes between the wrapper's markers; why not, when they are not there.
struct Unwrapped {
  std::optional<std::string> inner;
  // Counts when `inner` is empty. The default stands when no reading of the piece decodes, since
  // TakeMarkersOff is not reached then.
  LinkRefusal refusal = LinkRefusal::notBase64;
};

Unwrapped TakeMarkersOff(LinkWrapper wrapper, std::string decoded) {
  std::string_view left, right;
  switch (wrapper) {
    case LinkWrapper::thunder:
      left = "AA";
      right = "ZZ";
      break;
    case LinkWrapper::flashget:
      left = right = kFlashgetMarker;
      break;
    // There are no markers to look for, so whatever decodes is accepted here and left to the later
    // checks.
    case LinkWrapper::qqdl:
      return {std::move(decoded), LinkRefusal::notBase64};
  }
  const std::string_view bytes = decoded;
  // The length test keeps the two markers from sharing bytes. A single "[FLASHGET]" both starts
  // and ends with the marker, but its 10 bytes fall short of 20; without the test the length
  // passed to substr below would wrap around.
  if (bytes.size() < left.size() + right.size() || !bytes.starts_with(left) ||
      !bytes.ends_with(right))
    return {std::nullopt, LinkRefusal::markersMissing};
  return {std::string(bytes.substr(left.size(), bytes.size() - left.size() - right.size())),
          LinkRefusal::markersMissing};
}

// One wrapper off: the Base64 piece after the scheme, with what a browser or
// a site adds around it taken away.
Unwrapped Unwrap(const LinkScheme& scheme, std::string_view link) {
  std::string_view piece = link.substr(scheme.prefix.size());
  // What follows "&" names the site that referred the link ("&srcid=...",
  // "&1001"); "&" is no Base64, so no part of the link is cut with it.
  piece = WithoutBlanksAround(piece.substr(0, piece.find('&')));
  if (piece.empty()) return {std::nullopt, LinkRefusal::empty};
  const std::string escaped = AsStandardBase64(piece);
  std::optional<std::string> decoded = DecodeStrictBase64(escaped);
  Unwrapped unwrapped;
  if (decoded) unwrapped = TakeMarkersOff(scheme.wrapper, std::move(*decoded));
  // A browser may add one "/" after what it took for a host; "/" is also
  // Base64's, so the piece is read without it only when it does not read with it.
  if (!unwrapped.inner && escaped.ends_with('/')) {
    decoded = DecodeStrictBase64(std::string_view(escaped).substr(0, escaped.size() - 1));
    if (decoded) unwrapped = TakeMarkersOff(scheme.wrapper, std::move(*decoded));
  }
  return unwrapped;
}

bool HoldsControlBytes(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 or
    // GBK text would count as control bytes.
    const auto code = static_cast<unsigned char>(c);
    return code < 0x20 || code == 0x7F;
  });
}

// The start of the address as its kind requires it, matched in any letter
// case and written in lower case; nothing when the address lacks it.
std::optional<std::size_t> SchemeLength(LinkKind kind, std::string_view address) {
  switch (kind) {
    case LinkKind::magnet:
      if (StartsWithIgnoringAsciiCase(address, kMagnetStart)) return kMagnetStart.size();
      return std::nullopt;
    case LinkKind::ed2k:
      if (StartsWithIgnoringAsciiCase(address, kEd2kStart)) return kEd2kStart.size();
      return std::nullopt;
    case LinkKind::fileAddress:
      for (std::string_view scheme : kAllowedSchemes)
        if (StartsWithIgnoringAsciiCase(address, scheme)) return scheme.size();
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

LinkDecoding CheckedLinkAddress(std::string address, std::vector<LinkWrapper> wrappers) {
  LinkDecoding decoding;
  if (HoldsControlBytes(address)) {
    decoding.refusal = LinkRefusal::controlBytes;
    return decoding;
  }
  const LinkKind kind = LinkKindOf(address);
  const std::optional<std::size_t> schemeLength = SchemeLength(kind, address);
  // "magnet:" with nothing asked, or an ed2k server or server-list link, is
  // no file either.
  if (!schemeLength || address.size() == *schemeLength) {
    decoding.refusal = LinkRefusal::schemeNotAllowed;
    return decoding;
  }
  std::transform(address.begin(), address.begin() + static_cast<std::ptrdiff_t>(*schemeLength),
                 address.begin(), [](char c) {
                   return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                 });
  std::string requestAddress = EncodeForRequestLine(address);
  // Only a file address names a host; the others' peers come from elsewhere.
  if (kind == LinkKind::fileAddress && !ContactedAddressOf(requestAddress)) {
    decoding.refusal = LinkRefusal::noHost;
    return decoding;
  }
  decoding.link =
      DecodedLink{std::move(address), std::move(requestAddress), std::move(wrappers), kind};
  return decoding;
}

LinkKind LinkKindOf(std::string_view address) {
  if (StartsWithIgnoringAsciiCase(address, "magnet:")) return LinkKind::magnet;
  if (StartsWithIgnoringAsciiCase(address, "ed2k:")) return LinkKind::ed2k;
  return LinkKind::fileAddress;
}

bool IsWrappedLink(std::string_view text) {
  return LinkSchemeOf(WithoutBlanksAround(text)) != nullptr;
}

LinkDecoding DecodeWrappedLink(std::string_view text) {
  LinkDecoding decoding;
  if (text.size() > kLongestLink) {
    decoding.refusal = LinkRefusal::tooLong;
    return decoding;
  }
  std::string current(WithoutBlanksAround(text));
  std::vector<LinkWrapper> wrappers;
  while (const LinkScheme* scheme = LinkSchemeOf(current)) {
    if (static_cast<int>(wrappers.size()) == kDeepestNesting) {
      decoding.refusal = LinkRefusal::nestedTooDeep;
      return decoding;
    }
    Unwrapped unwrapped = Unwrap(*scheme, current);
    if (!unwrapped.inner) {
      decoding.refusal = unwrapped.refusal;
      return decoding;
    }
    wrappers.push_back(scheme->wrapper);
    current = std::move(*unwrapped.inner);
    // Sites pad the address inside with blanks now and then.
    const std::string_view trimmed = WithoutBlanksAround(current);
    if (trimmed.size() != current.size() && !HoldsControlBytes(trimmed))
      current = std::string(trimmed);
  }
  if (wrappers.empty()) return decoding;  // notALink
  return CheckedLinkAddress(std::move(current), std::move(wrappers));
}

std::string ShownLinkAddress(const DecodedLink& link) {
  // UTF-8 is tried first because its rules are strict and GBK text seldom meets them by chance,
  // while UTF-8 bytes can often be read as wrong GBK characters. Plain ASCII passes as UTF-8.
  const std::string text = IsValidUtf8(link.address) ? link.address : GbkToUtf8(Text(link.address));
  return DisplayText(text);
}

std::string ThunderLinkFor(std::string_view address) {
  return "thunder://" + EncodeBase64("AA" + std::string(address) + "ZZ");
}

std::string FlashgetLinkFor(std::string_view address) {
  return "flashget://" + EncodeBase64(std::string(kFlashgetMarker) + std::string(address) +
                                      std::string(kFlashgetMarker));
}

LinkAddresses AddressesOf(const DecodedLink& link) {
  return {link.requestAddress, ThunderLinkFor(link.address), FlashgetLinkFor(link.address)};
}

}  // namespace tessaly
