/*
 * Walks raw response headers line by line through a memory file, gathering the cookies both as one
 * string and as name and data pairs.
 */
#include "web/set_cookie.h"

#include <string>

#include "text/markers.h"
#include "text/memory_file.h"
#include "text/text_ops.h"

namespace tessaly {
namespace {
constexpr const char* kSetCookie = "Set-Cookie: ";
constexpr int kSetCookieLength = 12;
}  // namespace

ResponseCookies ParseSetCookies(const Text& rawHeaders) {
  ResponseCookies result;
  // Without the marker there is no memory file to open and close.
  if (FindText(rawHeaders, kSetCookie, 1, true) <= 0) return result;
  const FileNumber lines = OpenMemoryFile();
  WriteText(lines, rawHeaders);
  SeekToStart(lines);
  std::string cookieString;
  while (!IsAtEnd(lines)) {
    Text line = ReadLine(lines);
    if (FindText(line, kSetCookie, 1, true) <= 0) continue;
    // The first 12 bytes go, wherever on the line the marker stood.
    line = ReplaceTextAt(line, 1, kSetCookieLength);
    cookieString += TextBefore(line, ";").str();
    cookieString += ';';
    // Positions count from 1: in "a=1; path=/" equals is 2, so the name takes 1 byte and the data
    // the last 9 of 11.
    const int equals = FindText(line, "=", 1, true);
    result.cookies.push_back({TextLeft(line, equals - 1), TextRight(line, line.length() - equals)});
  }
  CloseFile(lines);
  result.cookieString = Text(std::move(cookieString));
  return result;
}

}  // namespace tessaly
