#include "handoff/shell_commands.h"

#include <vector>

#include "web/address_encoding.h"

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

struct Request {
  std::string address;
  std::string name;
  std::string cookie;  // header lines, empty when absent
  std::string referer;
  std::string agent;
};

// Encoding twice changes nothing: an address already in request-line form
// stays as it is, and any other one is made so.
Request RequestOf(const HandoffRecord& record) {
  Request request{EncodeForRequestLine(record.address), OutputName(record.fileName), {}, {}, {}};
  if (!record.cookies.empty()) request.cookie = "Cookie: " + HeaderValue(record.cookies);
  if (!record.referer.empty()) request.referer = EncodeForRequestLine(record.referer);
  request.agent = HeaderValue(record.userAgent);
  return request;
}

std::string Join(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    line += word;
  }
  return line;
}

}  // namespace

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

std::string CurlCommand(const HandoffRecord& record) {
  const Request request = RequestOf(record);
  // -f: an error page is not saved as the file; --globoff: "[" and "{" in an
  // address are no patterns; the Referer goes as a header because -e reads a
  // trailing ";auto" as an option of its own.
  std::vector<std::string> words = {"curl",
                                    "-fL",
                                    "--globoff",
                                    "--proto",
                                    ShellQuote("=http,https"),
                                    "-o",
                                    ShellQuote(request.name)};
  if (!request.cookie.empty()) words.insert(words.end(), {"-H", ShellQuote(request.cookie)});
  if (!request.referer.empty())
    words.insert(words.end(), {"-H", ShellQuote("Referer: " + request.referer)});
  words.insert(words.end(), {"-A", ShellQuote(request.agent), "--", ShellQuote(request.address)});
  return Join(words);
}

std::string WgetCommand(const HandoffRecord& record) {
  const Request request = RequestOf(record);
  std::vector<std::string> words = {"wget", ShellQuote("--output-document=" + request.name)};
  if (!request.cookie.empty()) words.push_back(ShellQuote("--header=" + request.cookie));
  if (!request.referer.empty()) words.push_back(ShellQuote("--referer=" + request.referer));
  words.insert(words.end(),
               {ShellQuote("--user-agent=" + request.agent), "--", ShellQuote(request.address)});
  return Join(words);
}

std::string Aria2cCommand(const HandoffRecord& record) {
  const Request request = RequestOf(record);
  // A file that turns out to be a torrent or a metalink is saved, not followed.
  std::vector<std::string> words = {"aria2c", "--follow-torrent=false", "--follow-metalink=false",
                                    ShellQuote("--out=" + request.name)};
  if (!request.cookie.empty()) words.push_back(ShellQuote("--header=" + request.cookie));
  if (!request.referer.empty()) words.push_back(ShellQuote("--referer=" + request.referer));
  words.insert(words.end(),
               {ShellQuote("--user-agent=" + request.agent), "--", ShellQuote(request.address)});
  return Join(words);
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
