#pragma once
// Writing to a terminal that only shows progress: its width, and whole writes
// that give up quietly when the terminal goes away.

#include <string>

namespace tessaly::cli {

// The terminal's columns, or 80 when it does not say.
int TerminalColumns(int fd);

// Writes all of `text`, again after a signal; a terminal that went away ends
// it without a word, since what is written is only for show.
void WriteShown(int fd, const std::string& text);

}  // namespace tessaly::cli
