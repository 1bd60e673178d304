#pragma once
// Internal: the conversion paths behind Utf8BytesToGbk, reachable so tests and
// the fuzzer can hold the fast one to the slow one.

#include <string_view>

#include "text/types.h"

namespace tessaly::code_pages_detail {

// Utf8BytesToGbk with every chunk decoded, composed and encoded, none sent
// straight through: what the fast path must give byte for byte.
Text Utf8BytesToGbkComposingEveryChunk(std::string_view utf8);

// Utf8TextToGbk done by the converters alone, over the whole text at once:
// what the table that settles most characters must give byte for byte.
Text Utf8ToGbkThroughConverters(std::string_view utf8);

// False only when no character of the UTF-8 bytes has a combining class: such
// a chunk goes straight through the converters.
bool Utf8MayCompose(std::string_view utf8);

}  // namespace tessaly::code_pages_detail
