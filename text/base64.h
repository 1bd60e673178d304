#pragma once
// Base64 as the service's result page and its links carry it.

#include <string>
#include <string_view>

#include "text/types.h"

namespace tessaly {

// Decodes in groups of four characters of the standard alphabet. Blanks and
// CR LF pairs are removed first; a character outside the alphabet ends its
// group (which is how "=" padding works); a position past the end reads as 'A'.
// Of the last group only the bytes its characters determine are kept. Never
// fails; pending events are processed once per group.
Bytes DecodeBase64(const Text& encoded);

// Standard Base64 with "=" padding, as the service writes its Thunder and
// FlashGet links. The one encoder of the tool, its demo service and its tests.
std::string EncodeBase64(std::string_view bytes);

}  // namespace tessaly
