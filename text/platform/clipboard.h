#pragma once
// The system clipboard, as plain text.

#include "text/types.h"

namespace tessaly {

// Replaces the clipboard's content with the text. Answers false, changing
// nothing, when there is no clipboard to reach from this thread (no GUI
// application, or a thread other than the GUI thread) or it would not take the text.
bool SetClipboardText(const Text& text);

}  // namespace tessaly
