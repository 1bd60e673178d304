// The command lines for wget, aria2c and curl, and the cookie file that printf
// writes into the first two, from a record of any bytes: one line each, no
// byte the shell would act on outside single quotes, and a cookie file that
// holds exactly the record's cookies, for the record's host alone.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "handoff/contacted_host.h"
#include "handoff/shell_commands.h"
#include "web/address_encoding.h"

using namespace tessaly;

namespace {

constexpr std::string_view kFormat = "%s\\t%s\\t%s\\t%s\\t%s\\t%s\\t%s\\n";

// The words of a line as a POSIX shell reads them, for lines made only of
// single-quoted parts, "\'" and bytes with no meaning to the shell; "|" is a
// word of its own. Nothing when the line holds anything else outside quotes.
std::optional<std::vector<std::string>> Words(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else if (c == '\'') {
      const std::size_t close = line.find('\'', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      word.append(line.substr(i + 1, close - i - 1));
      i = close;
      inWord = true;
    } else if (c == '\\' && i + 1 < line.size() && line[i + 1] == '\'') {
      word += '\'';
      ++i;
      inWord = true;
    } else if (c == '|' && !inWord) {
      words.emplace_back("|");
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("-=/._,").find(c) != std::string_view::npos) {
      word += c;
      inWord = true;
    } else {
      return std::nullopt;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

void CheckCookieFile(const HandoffRecord& record, const std::vector<std::string>& words) {
  const std::optional<ContactedAddress> contacted =
      ContactedAddressOf(EncodeForRequestLine(record.address));
  std::vector<CookiePair> expected;
  if (contacted && contacted->host.find_first_of("\t\r\n") == std::string::npos)
    for (const CookiePair& pair : CookiePairsOf(record.cookies))
      if (pair.name.view().find_first_of("\t\r\n") == std::string_view::npos &&
          pair.value.view().find_first_of("\t\r\n") == std::string_view::npos)
        expected.push_back(pair);
  if (words.empty() || words[0] != "printf") {
    fuzz::Require(expected.empty());
    return;
  }
  fuzz::Require(words.size() > 3 && words[1] == kFormat);
  std::size_t pipe = 2;
  while (pipe < words.size() && words[pipe] != "|") ++pipe;
  fuzz::Require(pipe < words.size() && (pipe - 2) % 7 == 0 && (pipe - 2) / 7 == expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    const std::string* field = &words[2 + 7 * k];
    fuzz::Require(field[0] == contacted->host && field[1] == "FALSE" && field[2] == "/");
    fuzz::Require(field[5] == expected[k].name.view() && field[6] == expected[k].value.view());
  }
  fuzz::Require(words[pipe + 1] == "wget" || words[pipe + 1] == "aria2c");
  fuzz::Require(words[pipe + 2].find("--") == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<Text> parts = fuzz::SplitAtZero(data, size, 5);
  const HandoffRecord record{parts[0].str(), parts[1].str(), parts[2].str(), parts[3].str(),
                             parts[4].str()};
  for (const ShellProgram program :
       {ShellProgram::curl, ShellProgram::wget, ShellProgram::aria2c}) {
    const std::string line = CommandFor(program, record);
    fuzz::Require(line.find_first_of("\r\n") == std::string::npos);
    const std::optional<std::vector<std::string>> words = Words(line);
    fuzz::Require(words.has_value());
    // The address is the last word, after "--", whatever it holds.
    fuzz::Require(words->size() >= 2 && (*words)[words->size() - 2] == "--");
    if (program != ShellProgram::curl) CheckCookieFile(record, *words);
  }
  return 0;
}
