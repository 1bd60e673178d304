#pragma once
// The links Chinese download sites publish instead of plain addresses:
// "thunder://" + Base64("AA" + address + "ZZ"), "flashget://" +
// Base64("[FLASHGET]" + address + "[FLASHGET]") and "qqdl://" +
// Base64(address), each with an optional "&..." tail naming the referring site.
// The address is a file's (http, https, ftp), or a magnet or ed2k link that
// other programs fetch. One reading for the window, the hand-off and the
// command line.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "handoff/link_schemes.h"

namespace tessaly {

enum class LinkRefusal {
  notALink,          // none of the three schemes
  tooLong,           // longer than kLongestLink
  empty,             // nothing after the scheme
  notBase64,         // the piece after the scheme does not decode
  markersMissing,    // Thunder's "AA...ZZ" or FlashGet's "[FLASHGET]" is not around it
  nestedTooDeep,     // more than kDeepestNesting wrappers
  schemeNotAllowed,  // the address inside is not http, https, ftp, "magnet:?" or "ed2k://|file|"
  controlBytes,      // the address inside holds a byte below 0x20 or 0x7F
  noHost,            // the address inside names no host that can be told for sure
};

// Bytes; a longer link is refused before anything is decoded.
inline constexpr std::size_t kLongestLink = 8192;
// Wrappers around one address, the outermost counted.
inline constexpr int kDeepestNesting = 4;

// What the address inside a link is, and so what can fetch it.
enum class LinkKind {
  fileAddress,  // http, https or ftp: the tool's own requests, curl, wget, aria2
  magnet,       // "magnet:?...": a BitTorrent download, aria2 alone of the three
  ed2k,         // "ed2k://|file|...": the eDonkey network, none of the hand-off programs
};

// The kind an address names by its scheme, in any letter case: magnet for
// "magnet:", ed2k for "ed2k:", fileAddress for any other text (whether it is
// a well-formed address is decided elsewhere).
LinkKind LinkKindOf(std::string_view address);

struct DecodedLink {
  // The address as the link carries it: its bytes (UTF-8 or GBK, as the site
  // wrote them), with its scheme ("http://", "magnet:", "ed2k://|file|") in
  // lower case.
  std::string address;
  // The same address as the tool's own request lines carry it: ASCII only.
  std::string requestAddress;
  // Outermost first.
  std::vector<LinkWrapper> wrappers;
  LinkKind kind = LinkKind::fileAddress;
};

struct LinkDecoding {
  std::optional<DecodedLink> link;
  LinkRefusal refusal = LinkRefusal::notALink;  // meaningful when `link` is empty
};

// True when the text, blanks around it aside, starts with "thunder://",
// "flashget://" or "qqdl://" in any letter case: it is a link to decode,
// whatever else it holds.
bool IsWrappedLink(std::string_view text);

// Accepts what browsers, sites and copies pass: the scheme in any case; an
// "&..." tail; Base64 with or without "=" padding, with "=", "+" and "/" as
// "%3D", "%2B" and "%2F", in its URL-safe alphabet ("-" and "_"), with "+" as a
// blank or "%20", broken over lines; one trailing "/" a browser added; blanks
// around the link. Wrappers inside wrappers are taken off.
LinkDecoding DecodeWrappedLink(std::string_view text);

// An address as a link would carry it, checked as the decoder checks one:
// for an address that comes without a wrapper (an address box's text).
LinkDecoding CheckedLinkAddress(std::string address, std::vector<LinkWrapper> wrappers = {});

// The address as text: its bytes read as UTF-8 when they are UTF-8, else as
// GBK; controls and direction marks cleaned for showing.
std::string ShownLinkAddress(const DecodedLink& link);

// The Thunder and FlashGet forms of an address, as the service makes them
// (FlashGet's without the "&..." tail, since no site referred it).
std::string ThunderLinkFor(std::string_view address);
std::string FlashgetLinkFor(std::string_view address);

// A decoded link's three addresses, as the window's boxes and the command
// line's result carry them: the plain one in its request-line form (ASCII, so
// the same bytes whichever code page reads them) and the Thunder and FlashGet
// forms of the address as the link carried it.
struct LinkAddresses {
  std::string plain;
  std::string thunder;
  std::string flashget;
};
LinkAddresses AddressesOf(const DecodedLink& link);

}  // namespace tessaly
