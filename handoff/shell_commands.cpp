#include "handoff/shell_commands.h"

#include <vector>

#include "handoff/contacted_host.h"
#include "handoff/record_request.h"
#include "text/ascii_case.h"
#include "web/address_encoding.h"
#include "web/url_parts.h"

namespace tessaly {
namespace {

// A header value must stay one line: a CR or LF in it would start a header of
// its own in the request.
std::string HeaderValue(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

// A file name that a program cannot take for an option or for its output to
// standard output ("-").
std::string OutputName(std::string_view name) {
  std::string out = HeaderValue(name);
  if (out.empty()) return "download";
  if (out.front() == '-') out = "./" + out;
  return out;
}

// Far in the future: both programs drop a loaded cookie that has expired, and
// wget takes an expiry of 0 for one.
constexpr const char* kCookieExpiry = "2147483647";

// A subshell with a new private file in "$f" that goes with the subshell.
constexpr std::string_view kAria2cCookieFileStart =
    "(f=$(mktemp) || exit 1; trap 'rm -f \"$f\"' EXIT; trap 'exit 130' HUP INT TERM; ";

std::string Join(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    line += word;
  }
  return line;
}

}  // namespace

// Encoding twice changes nothing: an address already in request-line form
// stays as it is, and any other one is made so.
RecordRequest RequestOf(const HandoffRecord& record) {
  RecordRequest request{EncodeForRequestLine(record.address), OutputName(record.fileName), {}, {},
                        {}};
  if (!record.cookies.empty()) request.cookie = "Cookie: " + HeaderValue(record.cookies);
  if (!record.referer.empty()) request.referer = EncodeForRequestLine(record.referer);
  request.agent = HeaderValue(record.userAgent);
  return request;
}

std::string ShellQuote(std::string_view bytes) {
  std::string out = "'";
  for (const char c : bytes) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string CookieFilePrinter(const HandoffRecord& record) {
  const std::optional<ContactedAddress> contacted =
      ContactedAddressOf(EncodeForRequestLine(record.address));
  if (!contacted) return {};
  // Fields are split at tabs and lines at line ends: none may hold either.
  const auto fits = [](std::string_view field) {
    return field.find_first_of("\t\r\n") == std::string_view::npos;
  };
  if (!fits(contacted->host)) return {};
  const std::string secure = IsSecureAddress(Text(record.address)) ? "TRUE" : "FALSE";
  std::vector<std::string> words = {"printf", ShellQuote("%s\\t%s\\t%s\\t%s\\t%s\\t%s\\t%s\\n")};
  std::size_t lines = 0;
  for (const CookiePair& pair : CookiePairsOf(record.cookies)) {
    if (!fits(pair.name.view()) || !fits(pair.value.view())) continue;
    for (const std::string_view field :
         {std::string_view(contacted->host), std::string_view("FALSE"), std::string_view("/"),
          std::string_view(secure), std::string_view(kCookieExpiry), pair.name.view(),
          pair.value.view()})
      words.push_back(ShellQuote(field));
    ++lines;
  }
  if (lines == 0) return {};
  return Join(words);
}

std::string CurlCommand(const HandoffRecord& record) {
  const RecordRequest request = RequestOf(record);
  // -f: an error page is not saved as the file; --globoff: "[" and "{" in an
  // address are no patterns; the Referer goes as a header because -e reads a
  // trailing ";auto" as an option of its own. --proto holds every hop to the
  // address's own kind: http and https, or ftp.
  const bool ftp = StartsWithIgnoringAsciiCase(request.address, "ftp://");
  std::vector<std::string> words = {"curl",
                                    "-fL",
                                    "--globoff",
                                    "--proto",
                                    ShellQuote(ftp ? "=ftp" : "=http,https"),
                                    "-o",
                                    ShellQuote(request.name)};
  if (!request.cookie.empty()) words.insert(words.end(), {"-H", ShellQuote(request.cookie)});
  if (!request.referer.empty())
    words.insert(words.end(), {"-H", ShellQuote("Referer: " + request.referer)});
  words.insert(words.end(), {"-A", ShellQuote(request.agent), "--", ShellQuote(request.address)});
  return Join(words);
}

// "printf ... | " when the record has cookies to go in a cookie file, else "".
std::string CookiePipe(const HandoffRecord& record) {
  const std::string printer = CookieFilePrinter(record);
  return printer.empty() ? std::string() : printer + " | ";
}

std::string WgetCommand(const HandoffRecord& record) {
  const RecordRequest request = RequestOf(record);
  const std::string pipe = CookiePipe(record);
  std::vector<std::string> words = {pipe + "wget", ShellQuote("--output-document=" + request.name)};
  if (!pipe.empty()) words.push_back("--load-cookies=/dev/stdin");
  if (!request.referer.empty()) words.push_back(ShellQuote("--referer=" + request.referer));
  words.insert(words.end(),
               {ShellQuote("--user-agent=" + request.agent), "--", ShellQuote(request.address)});
  return Join(words);
}

std::string Aria2cCommand(const HandoffRecord& record) {
  const RecordRequest request = RequestOf(record);
  // A file that turns out to be a torrent or a metalink is saved, not followed.
  const std::string printer = CookieFilePrinter(record);
  std::vector<std::string> words = {"aria2c", "--follow-torrent=false", "--follow-metalink=false",
                                    ShellQuote("--out=" + request.name)};
  if (!printer.empty()) words.push_back("--load-cookies=\"$f\"");
  if (!request.referer.empty()) words.push_back(ShellQuote("--referer=" + request.referer));
  words.insert(words.end(),
               {ShellQuote("--user-agent=" + request.agent), "--", ShellQuote(request.address)});
  if (printer.empty()) return Join(words);
  // aria2c opens its cookie file twice (to tell SQLite from Netscape), which a
  // pipe cannot serve: the file is a private one made for the command, and
  // gone when it ends, however it ends.
  return std::string(kAria2cCookieFileStart) + printer + " > \"$f\" && " + Join(words) + ")";
}

std::string CommandFor(ShellProgram program, const HandoffRecord& record) {
  switch (program) {
    case ShellProgram::curl:
      return CurlCommand(record);
    case ShellProgram::wget:
      return WgetCommand(record);
    case ShellProgram::aria2c:
      return Aria2cCommand(record);
  }
  return {};
}

}  // namespace tessaly
