#pragma once
// An aria2 input file (`aria2c -i FILE`) for resolved files: each address
// with its Referer, agent, Cookie line and name. aria2 sends a `header` line
// to every host a redirect names, so a record with the session goes in as
// aria2 over RPC gets it (handoff/aria2_handoff.h): the address its redirect
// chain ends at, with only the cookies of that address's host. The file holds
// the session, so it is written for its owner alone.

#include <string>
#include <vector>

#include "handoff/handoff_record.h"

namespace tessaly {

// The file's text, one entry per record in order. The records must be as
// RecordForAria2 gave them: this writes each Cookie line as it is.
std::string Aria2InputText(const std::vector<HandoffRecord>& records);

// Writes the text to `path` with mode 0600, replacing what is there: written
// into a new file beside it and renamed over it, so the session is never in a
// file another user can read, not even for a moment. Empty, or one line in
// English that says what failed.
std::string WriteAria2InputFile(const std::string& path, const std::string& text);

struct Aria2InputSave {
  std::size_t written = 0;  // entries in the file
  // One line in English per record left out, its address first: its chain
  // did not end at an address aria2 may be given with the session.
  std::vector<std::string> leftOut;
  std::string error;  // empty, or why no file was written
};

// Follows each record's redirect chain as the RPC hand-off does, then writes
// the records that came through, in order. Blocks for the chains' exchanges:
// never on the window's thread; stops with the calling step.
Aria2InputSave SaveAria2InputFile(const std::string& path,
                                  const std::vector<HandoffRecord>& records);

}  // namespace tessaly
