#pragma once
// A host name outside ASCII, handed on in its ASCII form (IDNA, through
// libidn2): curl, wget and aria2 cannot fetch a host whose bytes were
// percent-encoded, and a raw one reads differently to each of them.

#include <string>
#include <string_view>
#include <variant>

namespace tessaly {

enum class AsciiHostProblem {
  noIdnaForm,   // the name has no IDNA form (a character IDNA forbids, a label too long)
  noLibrary,    // libidn2 could not be loaded
  unsplittable  // the address's authority cannot be read (web's SplitAddress)
};

// The address with its host in ASCII: unchanged when the host, its escapes
// read, is ASCII already; otherwise the host's bytes with escapes read, as
// UTF-8 when they are UTF-8 and else as GBK, converted to IDNA (UTS #46,
// nontransitional, with the STD3 rules that keep blanks and symbols out of a
// host name), lower case.
std::variant<std::string, AsciiHostProblem> WithAsciiHost(std::string_view address);

}  // namespace tessaly
