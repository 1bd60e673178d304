#pragma once
// In-memory files addressed by a file number. A process-wide registry knows
// the open numbers; a number is never handed out twice, so a late or repeated
// CloseFile can never close another file. A file itself has no lock: one
// thread uses it at a time. Every operation on a number that is not open does
// nothing and answers false (IsAtEnd: true; ReadLine: the empty Text).

#include <vector>

#include "text/types.h"

namespace tessaly {

using FileNumber = int;

FileNumber OpenMemoryFile();
// Writes the values at the current position, overwriting and extending.
bool WriteData(FileNumber file, const std::vector<Bytes>& values);
// Reads as many values as `values` holds; when the data ends first, answers
// false and leaves `values` and the position as they were.
bool ReadData(FileNumber file, std::vector<Bytes>& values);
bool SeekToStart(FileNumber file);
bool WriteText(FileNumber file, const Text& text);
// The next line without its line feed, and without a carriage return that ends
// it. A byte after a byte 0x80-0xFF never ends a line. Always moves forward
// while data is left, so a loop until IsAtEnd ends.
Text ReadLine(FileNumber file);
bool IsAtEnd(FileNumber file);
void CloseFile(FileNumber file);

}  // namespace tessaly
