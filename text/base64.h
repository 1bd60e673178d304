#pragma once
// Base64 as the service's result page carries it.

#include "text/types.h"

namespace tessaly {

// Decodes in groups of four characters of the standard alphabet. Blanks and
// CR LF pairs are removed first; a character outside the alphabet ends its
// group (which is how "=" padding works); a position past the end reads as 'A'.
// Of the last group only the bytes its characters determine are kept. Never
// fails; pending events are processed once per group.
Bytes DecodeBase64(const Text& encoded);

}  // namespace tessaly
