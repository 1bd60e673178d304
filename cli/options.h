#pragma once
// The command line of tessaly-cli: what to resolve and how to answer and show.

#include <optional>
#include <string>
#include <vector>

#include "handoff/shell_commands.h"
#include "queue/page_verdict.h"

namespace tessaly::cli {

enum class OutputFormat { text, json };

// The longest bound --wait=SECONDS takes: a week.
constexpr int kLongestWaitSeconds = 7 * 24 * 3600;

struct Options {
  std::vector<std::string> addresses;  // as given on the command line, UTF-8
  std::string
      inputFile;  // --input, or "-" for a lone '-'; "-", or empty with no addresses: standard input
  std::string captchaCommand;      // --captcha-command: a solver run per captcha
  std::string captchaFile;         // --captcha-file: each captcha also written here
  int captchaTimeoutSeconds = 30;  // --captcha-timeout: how long a solver may take
  int retries = kWrongCodeRetries; // --retries: new captchas after a refused one
  int jobs = 1;                    // --jobs: addresses resolved at once (with a solver)
  OutputFormat format = OutputFormat::text;
  std::optional<ShellProgram>
      print;                       // --print curl|wget|aria2c: the program whose command is printed
  bool aria2 = false;              // --aria2: each resolved file to the aria2 daemon
  bool wait = false;               // --wait: follow those downloads until they end
  std::optional<int> waitSeconds;  // --wait=SECONDS: but at most this long
  bool help = false;
  bool version = false;
};

struct ParsedCommandLine {
  std::optional<Options> options;  // none on a usage error
  std::string error;               // one line, without the program's name
};

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The --help text and the --version line.
std::string HelpText();
std::string VersionText();

}  // namespace tessaly::cli
