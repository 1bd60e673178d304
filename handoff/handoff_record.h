#pragma once
// What a download engine or a shell needs to fetch a resolved file as the tool
// itself would: the address, the Referer, the agent, the cookies and a name to
// save it under. Built by pure functions from values the caller gathers.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "handoff/ascii_host.h"
#include "handoff/wrapped_link.h"
#include "text/types.h"

namespace tessaly {

enum class AddressBox { plain, thunder, flashget };

struct CookiePair {
  Text name;
  Text value;
};

struct HandoffRecord {
  // The address and the Referer in request-line form (web/address_encoding.h):
  // ASCII only, so a peer sends the path byte for byte as the tool does.
  std::string address;
  std::string referer;
  std::string userAgent;
  // "name=value; name=value" as the tool's Cookie line would carry it, bytes
  // 0x20-0x7E only; empty when there is no cookie to send.
  std::string cookies;
  // UTF-8, one path component: no "/", no control characters, no leading "-",
  // never "." or "..".
  std::string fileName;
  // Cookies left out because a byte of their name or value is 0x80 or more:
  // such a byte would go raw into a printed command, turn into U+FFFD on the
  // clipboard and make aria2 refuse the download, so it is decided here, once.
  std::size_t nonAsciiCookiesLeftOut = 0;
  // The cookies are the process's store's (a retrieval's session made the
  // address): a program that carries them along redirects must not be
  // handed the address as it is (handoff/aria2_handoff.h).
  bool withSession = false;
};

// The plain address that a box's address stands for: the plain box's own
// (with "http://" in front when it names no scheme, as the tool's requests do),
// or the one a "thunder://" or "flashget://" link wraps (handoff/wrapped_link.h).
// Nothing when the link is refused, or the address is not http, https or ftp
// (a magnet or ed2k link among them: see BoxLinkKind).
std::optional<Text> UnwrappedAddress(AddressBox box, const Text& boxAddress);

// What a box's address is: the plain box's by its scheme, a wrapped box's by
// what its link carries (fileAddress when it carries nothing readable). The
// window's menu and the command line offer the hand-offs by it.
LinkKind BoxLinkKind(AddressBox box, const Text& boxAddress);

// The record that hands a box's magnet link to aria2: the link in its
// request form alone, without Referer, agent, cookies or a name. Nothing when
// the box holds no magnet link the decoder accepts.
std::optional<HandoffRecord> MagnetRecordFor(AddressBox box, const Text& boxAddress);

// The name to save under for an address: its last path segment, percent-
// decoded (as UTF-8 when the decoded bytes are UTF-8, else as GBK), made safe:
// no "$" either, which aria2 would read as the start of "${NAME}".
std::string SaveNameFor(const Text& address);

// The file name an address carries, as readable UTF-8 text made safe by the
// same rule: a file address's save name; a magnet link's "dn" or an ed2k
// link's name field, percent-decoded, or empty when it names none. The
// window's label and tessaly-cli's "name" both say this.
std::string ReadableFileName(const Text& address);

// The pairs of a record's Cookie line, in order.
std::vector<CookiePair> CookiePairsOf(std::string_view cookieLine);

// Why BuildHandoffRecord gives nothing for a box's address: a host with no
// ASCII (IDNA) form, or no fetchable address at all. Each front end words it.
struct HandoffRefusal {
  std::optional<AsciiHostProblem> host;  // none: no address a downloader could fetch
};
HandoffRefusal HandoffRefusalOf(AddressBox box, const Text& boxAddress);

// The record for a box's address. `downloadPageUrl` is the page the captcha
// step fetched (the Referer); `cookies` are those the store would send to the
// unwrapped address. Pairs that cannot stand in a Cookie line (control bytes,
// ";", an empty or "="-holding name, bytes outside ASCII) are left out; those
// outside ASCII are counted and noted. A host outside ASCII is handed on in
// its IDNA form (handoff/ascii_host.h). Nothing when the box's address does
// not unwrap, when its host has no IDNA form, or when the host a downloader would contact for it
// cannot be told for sure (handoff/contacted_host.h).
std::optional<HandoffRecord> BuildHandoffRecord(AddressBox box, const Text& boxAddress,
                                                const Text& downloadPageUrl,
                                                const std::vector<CookiePair>& cookies);

}  // namespace tessaly
