#pragma once
// Ready-made command lines that fetch a record's file with curl, wget or
// aria2c, for a POSIX shell. Every value is one single-quoted word, so no
// address, name or cookie can run anything or split an argument, whatever
// bytes the page sent. The lines are UTF-8, one line each.
//
// The session's cookies reach only the host they belong to, wherever a
// redirect leads: curl drops its Cookie line on a redirect to another host,
// while wget and aria2c send every header line to every host. These two get
// the cookies as a Netscape cookie file instead, scoped to the record's host
// and written by printf in the same line: wget reads it from standard input;
// aria2c, which opens the file twice, from a private file that the line makes
// and removes however it ends.

#include <string>
#include <string_view>

#include "handoff/handoff_record.h"

namespace tessaly {

// One shell word that stands for exactly these bytes: '...' with each ' as '\''.
std::string ShellQuote(std::string_view bytes);

std::string CurlCommand(const HandoffRecord& record);
std::string WgetCommand(const HandoffRecord& record);
std::string Aria2cCommand(const HandoffRecord& record);

// The printf command that writes the record's cookies as Netscape cookie-file
// lines for the host the record's address contacts (handoff/contacted_host.h):
// that host alone, path "/", secure only when the address is https. Empty when
// there is no cookie to send.
std::string CookieFilePrinter(const HandoffRecord& record);

enum class ShellProgram { curl, wget, aria2c };
// The command line of one of the three programs.
std::string CommandFor(ShellProgram program, const HandoffRecord& record);

}  // namespace tessaly
