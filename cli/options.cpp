#include "cli/options.h"

#include <charconv>
#include <functional>

namespace tessaly::cli {
namespace {

struct NumberRange {
  int low;
  int high;
};

// What an option does with its value (or, for a flag, without one). Each
// answers an error line, empty when the value was taken.
struct OptionSpec {
  const char* name;
  bool takesValue;
  std::function<std::string(Options&, const std::string&)> apply;
};

std::string SetNumber(int& target, const std::string& name, const std::string& value,
                      NumberRange range) {
  int number = 0;
  const char* end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, number);
  if (value.empty() || error != std::errc() || stop != end || number < range.low ||
      number > range.high)
    return "option " + name + " takes a whole number from " + std::to_string(range.low) + " to " +
           std::to_string(range.high) + ", not '" + value.substr(0, 40) + "'";
  target = number;
  return {};
}

std::string SetText(std::string& target, const std::string& name, const std::string& value) {
  if (value.empty()) return "option " + name + " needs a value that is not empty";
  target = value;
  return {};
}

// One table: the parser, the help text and later options read it alike.
const std::vector<OptionSpec>& Specs() {
  static const std::vector<OptionSpec> specs = {
      {"--help", false,
       [](Options& o, const std::string&) {
         o.help = true;
         return std::string();
       }},
      {"--version", false,
       [](Options& o, const std::string&) {
         o.version = true;
         return std::string();
       }},
      {"--json", false,
       [](Options& o, const std::string&) {
         o.format = OutputFormat::json;
         return std::string();
       }},
      {"--input", true,
       [](Options& o, const std::string& v) { return SetText(o.inputFile, "--input", v); }},
      {"--captcha-command", true,
       [](Options& o, const std::string& v) {
         return SetText(o.captchaCommand, "--captcha-command", v);
       }},
      {"--captcha-file", true,
       [](Options& o, const std::string& v) {
         return SetText(o.captchaFile, "--captcha-file", v);
       }},
      {"--captcha-timeout", true,
       [](Options& o, const std::string& v) {
         return SetNumber(o.captchaTimeoutSeconds, "--captcha-timeout", v, {1, 3600});
       }},
      {"--retries", true,
       [](Options& o, const std::string& v) {
         return SetNumber(o.retries, "--retries", v, {0, 100});
       }},
      {"--jobs", true,
       [](Options& o, const std::string& v) {
         return SetNumber(o.jobs, "--jobs", v, {1, 64});
       }},
  };
  return specs;
}

const OptionSpec* FindSpec(const std::string& name) {
  for (const OptionSpec& spec : Specs())
    if (name == spec.name) return &spec;
  return nullptr;
}

// Shown in an error line: at most 40 bytes, control bytes as '?'.
std::string Shown(const std::string& argument) {
  std::string shown = argument.substr(0, 40);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return argument.size() > 40 ? shown + "..." : shown;
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  Options options;
  bool onlyAddresses = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (onlyAddresses || argument.size() < 2 || argument[0] != '-') {
      options.addresses.push_back(argument);
      continue;
    }
    if (argument == "--") {
      onlyAddresses = true;
      continue;
    }
    // --name=value as well as --name value.
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const OptionSpec* spec = FindSpec(name);
    if (spec == nullptr) return {std::nullopt, "unknown option '" + Shown(name) + "'"};
    std::string value;
    if (!spec->takesValue) {
      if (equals != std::string::npos) return {std::nullopt, "option " + name + " takes no value"};
    } else if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      return {std::nullopt, "option " + name + " needs a value"};
    }
    if (std::string error = spec->apply(options, value); !error.empty())
      return {std::nullopt, error};
  }
  if (options.help || options.version) return {options, {}};
  if (options.jobs > 1 && options.captchaCommand.empty())
    return {std::nullopt,
            "--jobs above 1 needs --captcha-command: a person answers one captcha at a time"};
  if (!options.inputFile.empty() && !options.addresses.empty())
    return {std::nullopt, "give page addresses either as arguments or with --input, not both"};
  return {options, {}};
}

std::string HelpText() {
  return "Usage: tessaly-cli [OPTION]... PAGE-ADDRESS...\n"
         "Resolve file download pages into their plain, Thunder and FlashGet addresses.\n"
         "\n"
         "Without PAGE-ADDRESS, addresses are read from standard input, one per line;\n"
         "blank lines and lines starting with '#' are skipped.\n"
         "Each captcha is drawn on the terminal and read from it, or handed to a solver.\n"
         "\n"
         "  --input FILE             read page addresses from FILE ('-' for standard input)\n"
         "  --captcha-command CMD    run CMD with the captcha picture's path as its one\n"
         "                           argument; its first output line is the answer\n"
         "  --captcha-timeout SECS   how long the solver may take (default 30)\n"
         "  --captcha-file PATH      also write each captcha picture (JPEG) to PATH\n"
         "  --retries N              new captchas after a refused one (default 2)\n"
         "  --jobs N                 resolve up to N addresses at once (needs a solver)\n"
         "  --json                   one JSON object per address, one per line\n"
         "  --help                   show this help and exit\n"
         "  --version                show the version and exit\n"
         "\n"
         "The service's host is TESSALY_SERVICE_HOST (default 127.0.0.1:8765).\n"
         "Exit status: 0 all resolved, 1 any address failed, 2 usage error, 130 interrupted.\n";
}

std::string VersionText() { return std::string("tessaly-cli ") + TESSALY_VERSION + "\n"; }

}  // namespace tessaly::cli
