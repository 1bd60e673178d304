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

// The subshell around aria2c's line, with its private cookie file in "$f".
constexpr std::string_view kAria2cStart =
    "(f=$(mktemp) || exit 1; trap 'rm -f \"$f\"' EXIT; trap 'exit 130' HUP INT TERM; ";

// The words of a line as a POSIX shell reads them, for lines made only of
// single-quoted parts, "\'", "$f" in double quotes and bytes with no meaning
// to the shell; "|", ">" and "&&" are words of their own. Nothing when the
// line holds anything else outside quotes.
// An operator word is told from a quoted word of the same bytes.
struct Word {
  std::string text;
  bool op = false;
  bool operator==(std::string_view other) const { return !op && text == other; }
  bool Is(std::string_view other) const { return op && text == other; }
};

std::optional<std::vector<Word>> Words(std::string_view line) {
  std::vector<Word> words;
  std::string word;
  bool inWord = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ') {
      if (inWord) words.push_back({word});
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
    } else if (c == '"' && line.substr(i, 4) == "\"$f\"") {
      word += "$f";
      i += 3;
      inWord = true;
    } else if ((c == '|' || c == '>') && !inWord) {
      words.push_back({std::string(1, c), true});
    } else if (c == '&' && !inWord && line.substr(i, 2) == "&&") {
      words.push_back({"&&", true});
      ++i;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("-=/._,").find(c) != std::string_view::npos) {
      word += c;
      inWord = true;
    } else {
      return std::nullopt;
    }
  }
  if (inWord) words.push_back({word});
  return words;
}

void CheckCookieFile(const HandoffRecord& record, const std::vector<Word>& words) {
  const std::optional<ContactedAddress> contacted =
      ContactedAddressOf(EncodeForRequestLine(record.address));
  std::vector<CookiePair> expected;
  if (contacted && contacted->host.find_first_of("\t\r\n") == std::string::npos)
    for (const CookiePair& pair : CookiePairsOf(record.cookies))
      if (pair.name.view().find_first_of("\t\r\n") == std::string_view::npos &&
          pair.value.view().find_first_of("\t\r\n") == std::string_view::npos)
        expected.push_back(pair);
  if (words.empty() || !(words[0] == "printf")) {
    fuzz::Require(expected.empty());
    return;
  }
  fuzz::Require(words.size() > 3 && words[1] == kFormat);
  std::size_t pipe = 2;
  while (pipe < words.size() && !words[pipe].Is("|") && !words[pipe].Is(">")) ++pipe;
  fuzz::Require(pipe < words.size() && (pipe - 2) % 7 == 0 && (pipe - 2) / 7 == expected.size());
  // Into aria2c's private file, or through a pipe into wget.
  if (words[pipe].Is(">")) {
    fuzz::Require(pipe + 2 < words.size() && words[pipe + 1] == "$f" && words[pipe + 2].Is("&&"));
    pipe += 2;
  }
  for (std::size_t k = 0; k < expected.size(); ++k) {
    const Word* field = &words[2 + 7 * k];
    fuzz::Require(field[0] == contacted->host && field[1] == "FALSE" && field[2] == "/");
    fuzz::Require(field[5] == expected[k].name.view() && field[6] == expected[k].value.view());
  }
  fuzz::Require(words[pipe + 1] == "wget" || words[pipe + 1] == "aria2c");
  fuzz::Require(words[pipe + 2].text.find("--") == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<Text> parts = fuzz::SplitAtZero(data, size, 5);
  const HandoffRecord record{parts[0].str(), parts[1].str(), parts[2].str(), parts[3].str(),
                             parts[4].str()};
  for (const ShellProgram program :
       {ShellProgram::curl, ShellProgram::wget, ShellProgram::aria2c}) {
    std::string line = CommandFor(program, record);
    fuzz::Require(line.find_first_of("\r\n") == std::string::npos);
    if (line.rfind(kAria2cStart, 0) == 0) {
      fuzz::Require(program == ShellProgram::aria2c && line.back() == ')');
      line = line.substr(kAria2cStart.size(), line.size() - kAria2cStart.size() - 1);
    }
    const std::optional<std::vector<Word>> words = Words(line);
    fuzz::Require(words.has_value());
    // The address is the last word, after "--", whatever it holds.
    fuzz::Require(words->size() >= 2 && (*words)[words->size() - 2] == std::string_view("--"));
    if (program != ShellProgram::curl) CheckCookieFile(record, *words);
  }
  return 0;
}
