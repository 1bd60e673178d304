#pragma once
// The system clipboard, as plain text.

#include <optional>
#include <string>
#include <string_view>

#include "text/types.h"

namespace tessaly {

// Replaces the clipboard's content with the text. Answers false, changing
// nothing, when there is no clipboard to reach from this thread (no GUI
// application, or a thread other than the GUI thread) or it would not take the text.
bool SetClipboardText(const Text& text);
// The same for UTF-8 text.
bool SetClipboardUtf8(std::string_view text);

// The clipboard's text, UTF-8, when another program put it there. Nothing
// for a copy this program made (it still owns the clipboard, or the text is
// the last one it put there: a clipboard manager takes a copy over as it is
// made), for no text, and off the GUI thread.
std::optional<std::string> OtherProgramsClipboardText();

}  // namespace tessaly
