#pragma once
// An aria2 input file (`aria2c -i FILE`) for resolved files: each address
// with its Referer, agent, Cookie line (the record's, scoped to the host the
// record was made for) and name. It holds the session, so it is written for
// its owner alone.

#include <string>
#include <vector>

#include "handoff/handoff_record.h"

namespace tessaly {

// The file's text, one entry per record in order.
std::string Aria2InputText(const std::vector<HandoffRecord>& records);

// Writes the text to `path` with mode 0600, replacing what is there: written
// into a new file beside it and renamed over it, so the session is never in a
// file another user can read, not even for a moment. Empty, or one line in
// English that says what failed.
std::string WriteAria2InputFile(const std::string& path, const std::string& text);

}  // namespace tessaly
