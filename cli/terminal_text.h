#pragma once
// Between the terminal's UTF-8 and the GBK Text the steps work in; the
// conversions and widths themselves are text/utf8.h's.

#include <optional>
#include <string>
#include <string_view>

#include "text/types.h"

namespace tessaly::cli {

// UTF-8 as GBK Text, characters GBK lacks as "?"; none when the bytes are no UTF-8.
std::optional<Text> Utf8ToGbk(std::string_view utf8);
// A piece of outside input made safe to show in one line, as every front end
// shows outside text (DisplayText): invalid UTF-8, controls and bidi
// characters replaced, input longer than `maxBytes` shortened.
std::string ShownInLine(std::string_view input, std::size_t maxBytes = 200);
inline constexpr std::size_t kShownAll = std::string_view::npos;
// A line read from a file, a pipe or a program, without the blanks, tabs and
// carriage returns around it.
std::string TrimmedLine(std::string_view line);

}  // namespace tessaly::cli
