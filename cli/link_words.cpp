/*
 * Puts the link decoder's results into translated words, one function for refusals and one for
 * decoded links. Both are plain mappings from enum values to text, with the decoder's own limits
 * filled into the sentences that name one. The description of a decoded link grows from the inside
 * of the sentence: first the chain of wrappers, then "decoded from", then the kind of link.
 */
#include "cli/link_words.h"

#include "translation/translation.h"

namespace tessaly::cli {
namespace {

const char* WrapperWord(LinkWrapper wrapper) {
  switch (wrapper) {
    case LinkWrapper::thunder:
      return Tr("Thunder");
    case LinkWrapper::flashget:
      return Tr("FlashGet");
    case LinkWrapper::qqdl:
      return Tr("QQ");
  }
  return "";
}

}  // namespace

std::string LinkRefusalWords(LinkRefusal refusal) {
  switch (refusal) {
    case LinkRefusal::notALink:
      return Tr("not a thunder://, flashget:// or qqdl:// link");
    case LinkRefusal::tooLong:
      return Filled(Tr("the link is longer than %s bytes"), {std::to_string(kLongestLink)});
    case LinkRefusal::empty:
      return Tr("the link carries nothing after its scheme");
    case LinkRefusal::notBase64:
      return Tr("the link is not Base64");
    case LinkRefusal::markersMissing:
      return Tr("the link lacks its wrapper's markers");
    case LinkRefusal::nestedTooDeep:
      return Filled(Tr("the link is wrapped more than %s times"),
                    {std::to_string(kDeepestNesting)});
    case LinkRefusal::schemeNotAllowed:
      return Tr("the link carries no http, https or ftp address, magnet link or ed2k file link");
    case LinkRefusal::controlBytes:
      return Tr("the address in the link holds control bytes");
    case LinkRefusal::noHost:
      return Tr("the address in the link names no host that can be told for sure");
  }
  return Tr("the link cannot be read");
}

// link.wrappers must hold at least one entry, since front() is taken without a look at the size.
std::string DecodedLinkWords(const DecodedLink& link) {
  // Built outward in, so that each language orders the nesting its own way.
  std::string chain = Filled(Tr("a %s link"), {WrapperWord(link.wrappers.front())});
  // The outermost wrapper comes first in the list: thunder, flashget starts as "a Thunder link"
  // and becomes "a Thunder link around a FlashGet link".
  for (std::size_t i = 1; i < link.wrappers.size(); ++i)
    chain = Filled(Tr("%s around a %s link"), {chain, WrapperWord(link.wrappers[i])});
  const std::string decoded = Filled(Tr("decoded from %s"), {chain});
  switch (link.kind) {
    // A plain file address gets no kind in front, only the "decoded from" part.
    case LinkKind::fileAddress:
      break;
    case LinkKind::magnet:
      return Filled(Tr("a magnet link (BitTorrent) %s"), {decoded});
    case LinkKind::ed2k:
      return Filled(Tr("an ed2k link (eDonkey) %s"), {decoded});
  }
  return decoded;
}

}  // namespace tessaly::cli
