#pragma once
// Ready-made command lines that fetch a record's file with curl, wget or
// aria2c, for a POSIX shell. Every value is one single-quoted word, so no
// address, name or cookie can run anything or split an argument, whatever
// bytes the page sent. The lines are UTF-8.

#include <string>
#include <string_view>

#include "handoff/handoff_record.h"

namespace tessaly {

// One shell word that stands for exactly these bytes: '...' with each ' as '\''.
std::string ShellQuote(std::string_view bytes);

std::string CurlCommand(const HandoffRecord& record);
std::string WgetCommand(const HandoffRecord& record);
std::string Aria2cCommand(const HandoffRecord& record);

enum class ShellProgram { curl, wget, aria2c };
// The command line of one of the three programs.
std::string CommandFor(ShellProgram program, const HandoffRecord& record);

}  // namespace tessaly
