#pragma once
// What the command line says about a wrapped link, in the user's language:
// the decoder gives typed values, and these words are the command line's own.

#include <string>

#include "handoff/wrapped_link.h"

namespace tessaly::cli {

// One line that says why a link was refused.
std::string LinkRefusalWords(LinkRefusal refusal);

// "decoded from a Thunder link", "a magnet link (BitTorrent) decoded from a
// Thunder link around a FlashGet link" for nested ones: UTF-8.
std::string DecodedLinkWords(const DecodedLink& link);

}  // namespace tessaly::cli
