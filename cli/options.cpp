#include "cli/options.h"

#include <charconv>
#include <functional>

#include "handoff/display_text.h"
#include "translation/translation.h"

namespace tessaly::cli {
namespace {

// A user's value echoed in an error line: at most 40 bytes, and nothing a
// terminal would act on.
std::string Shown(const std::string& argument) { return DisplayText(argument, 40); }

struct NumberRange {
  int low;
  int high;
};

enum class Takes {
  nothing,
  value,          // --name VALUE, --name=VALUE, and -x VALUE or -xVALUE for a short name
  optionalValue,  // only --name=VALUE: a following argument is an address
};

// What an option does with its value (or, for a flag, without one). Each
// answers an error line, empty when the value was taken.
struct OptionRule {
  const char* name;
  char shortName;  // 0: none
  Takes takes;
  std::function<std::string(Options&, const std::string&)> apply;
};

// An option without a value: it sets one field to one value.
template <typename Field, typename Value>
OptionRule Flag(const char* name, char shortName, Field Options::*field, Value value) {
  return {name, shortName, Takes::nothing, [field, value](Options& o, const std::string&) {
            o.*field = value;
            return std::string();
          }};
}

std::string SetNumber(int& target, const std::string& name, const std::string& value,
                      NumberRange range) {
  int number = 0;
  const char* end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, number);
  if (value.empty() || error != std::errc() || stop != end || number < range.low ||
      number > range.high)
    return Filled(Tr("option %s takes a whole number from %s to %s, not '%s'"),
                  {name, std::to_string(range.low), std::to_string(range.high), Shown(value)});
  target = number;
  return {};
}

std::string SetText(std::string& target, const std::string& name, const std::string& value) {
  if (value.empty()) return Filled(Tr("option %s needs a value that is not empty"), {name});
  target = value;
  return {};
}

std::string SetProgram(std::optional<ShellProgram>& target, const std::string& value) {
  static const std::pair<const char*, ShellProgram> programs[] = {
      {"curl", ShellProgram::curl}, {"wget", ShellProgram::wget}, {"aria2c", ShellProgram::aria2c}};
  for (const auto& [name, program] : programs) {
    if (value == name) {
      target = program;
      return {};
    }
  }
  return Filled(Tr("option --print takes curl, wget or aria2c, not '%s'"), {Shown(value)});
}

// One table: the parser, the help text and later options read it alike.
const std::vector<OptionRule>& Rules() {
  static const std::vector<OptionRule> rules = {
      Flag("--help", 'h', &Options::help, true),
      Flag("--version", 'V', &Options::version, true),
      Flag("--json", 0, &Options::format, OutputFormat::json),
      {"--input", 0, Takes::value,
       [](Options& o, const std::string& v) { return SetText(o.inputFile, "--input", v); }},
      {"--captcha-command", 0, Takes::value,
       [](Options& o, const std::string& v) {
         return SetText(o.captchaCommand, "--captcha-command", v);
       }},
      {"--captcha-file", 0, Takes::value,
       [](Options& o, const std::string& v) {
         return SetText(o.captchaFile, "--captcha-file", v);
       }},
      {"--captcha-timeout", 0, Takes::value,
       [](Options& o, const std::string& v) {
         return SetNumber(o.captchaTimeoutSeconds, "--captcha-timeout", v, {1, 3600});
       }},
      {"--retries", 0, Takes::value,
       [](Options& o, const std::string& v) {
         return SetNumber(o.retries, "--retries", v, {0, 100});
       }},
      {"--print", 0, Takes::value,
       [](Options& o, const std::string& v) { return SetProgram(o.print, v); }},
      Flag("--aria2", 0, &Options::aria2, true),
      {"--wait", 0, Takes::optionalValue,
       [](Options& o, const std::string& v) {
         o.wait = true;
         if (v.empty()) return std::string();
         int seconds = 0;
         std::string error = SetNumber(seconds, "--wait", v, {1, kLongestWaitSeconds});
         if (error.empty()) o.waitSeconds = seconds;
         return error;
       }},
      {"--jobs", 'j', Takes::value,
       [](Options& o, const std::string& v) {
         return SetNumber(o.jobs, "--jobs", v, {1, 64});
       }},
  };
  return rules;
}

const OptionRule* FindRule(const std::string& name) {
  for (const OptionRule& rule : Rules())
    if (name == rule.name) return &rule;
  return nullptr;
}

const OptionRule* FindShortRule(char name) {
  for (const OptionRule& rule : Rules())
    if (rule.shortName != 0 && name == rule.shortName) return &rule;
  return nullptr;
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  Options options;
  bool onlyAddresses = false;
  bool standardInput = false;  // "-" was given
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "-") {
      standardInput = true;
      continue;
    }
    if (onlyAddresses || argument.size() < 2 || argument[0] != '-') {
      options.addresses.push_back(argument);
      continue;
    }
    if (argument == "--") {
      onlyAddresses = true;
      continue;
    }
    const OptionRule* rule = nullptr;
    std::string name;
    std::optional<std::string> attached;  // the value written in the same argument
    if (argument[1] == '-') {
      // --name=value as well as --name value.
      const std::size_t equals = argument.find('=');
      name = argument.substr(0, equals);
      rule = FindRule(name);
      if (equals != std::string::npos) attached = argument.substr(equals + 1);
    } else {
      // -x, and -xVALUE for an option with a value.
      rule = FindShortRule(argument[1]);
      name = argument.substr(0, 2);
      if (rule != nullptr) {
        if (argument.size() > 2 && rule->takes != Takes::value)
          return {std::nullopt, Filled(Tr("unknown option '%s'"), {Shown(argument)})};
        if (argument.size() > 2) attached = argument.substr(2);
        name = rule->name;
      }
    }
    if (rule == nullptr) return {std::nullopt, Filled(Tr("unknown option '%s'"), {Shown(name)})};
    std::string value;
    if (rule->takes == Takes::nothing) {
      if (attached) return {std::nullopt, Filled(Tr("option %s takes no value"), {name})};
    } else if (attached) {
      value = *attached;
      if (value.empty() && rule->takes == Takes::optionalValue)
        return {std::nullopt, Filled(Tr("option %s= needs a value after '='"), {name})};
    } else if (rule->takes == Takes::optionalValue) {
      // The value, when any, is written with '='.
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      return {std::nullopt, Filled(Tr("option %s needs a value"), {name})};
    }
    if (std::string error = rule->apply(options, value); !error.empty())
      return {std::nullopt, error};
  }
  if (standardInput) {
    if (!options.inputFile.empty()) return {std::nullopt, Tr("give '-' or --input, not both")};
    options.inputFile = "-";
  }
  if (options.help || options.version) return {options, {}};
  if (options.jobs > 1 && options.captchaCommand.empty())
    return {std::nullopt,
            Tr("--jobs above 1 needs --captcha-command: a person answers one captcha at a time")};
  if (options.wait && !options.aria2)
    return {std::nullopt, Tr("--wait follows the downloads of --aria2; give both")};
  if (options.aria2 && options.print)
    return {std::nullopt, Tr("--print and --aria2 hand the files on in two ways; choose one")};
  if (!options.inputFile.empty() && !options.addresses.empty())
    return {std::nullopt,
            Tr("give page addresses either as arguments or as a list (--input, -), not both")};
  return {options, {}};
}

std::string HelpText() {
  return Tr("Usage: tessaly-cli [OPTION]... [--] PAGE-ADDRESS...\n"
         "  or:  tessaly-cli [OPTION]... -\n"
         "Resolve file download pages into their plain, Thunder and FlashGet addresses.\n"
         "\n"
         "With '-', or without PAGE-ADDRESS when standard input is no terminal,\n"
         "addresses are read from standard input, one per line;\n"
         "blank lines and lines starting with '#' are skipped.\n"
         "Each captcha is drawn on the terminal and read from it, or handed to a solver.\n"
         "A thunder://, flashget:// or qqdl:// link is decoded without a captcha.\n"
         "When standard error is a terminal, one line there shows how many addresses\n"
         "are done and failed, of how many (once the list has ended) and how many a\n"
         "second; it steps aside for each result and each captcha prompt.\n"
         "\n"
         "  --input FILE             read page addresses from FILE ('-' for standard input)\n"
         "  --captcha-command CMD    run CMD with the captcha picture's path as its one\n"
         "                           argument; its first output line is the answer\n"
         "  --captcha-timeout SECS   how long the solver may take (default 30)\n"
         "  --captcha-file PATH      also write each captcha picture (JPEG) to PATH;\n"
         "                           each is written to a new file beside PATH and\n"
         "                           renamed over it, so PATH always holds one whole\n"
         "                           picture, the latest, even with --jobs; a link,\n"
         "                           a pipe or a device (/dev/stdout) is written\n"
         "                           through instead\n"
         "  --retries N              new captchas after a refused one (default 2)\n"
         "  -j, --jobs N             resolve up to N addresses at once (needs a solver)\n"
         "  --print PROGRAM          for each resolved file print the command that\n"
         "                           fetches it with PROGRAM (curl, wget or aria2c),\n"
         "                           one line each, in place of the addresses\n"
         "  --aria2                  hand each resolved file to the aria2 daemon\n"
         "                           (TESSALY_ARIA2_RPC, TESSALY_ARIA2_SECRET,\n"
         "                           TESSALY_DOWNLOAD_DIR)\n"
         "  --wait[=SECS]            with --aria2: wait until the downloads end, with a\n"
         "                           progress bar per file when standard error is a\n"
         "                           terminal; a paused download, or a waiting one\n"
         "                           while none moves, ends the wait for it; with\n"
         "                           SECS, at most that long\n"
         "  --json                   one JSON object per address, one per line\n"
         "  -h, --help               show this help and exit\n"
         "  -V, --version            show the version and exit\n"
         "  --                       what follows is page addresses, even when it\n"
         "                           starts with '-'\n"
         "\n"
         "The service's host is TESSALY_SERVICE_HOST (default 127.0.0.1:8765).\n"
         "Exit status: 0 all resolved (and handed on, and downloaded with --wait),\n"
         "1 any address or download failed, 2 usage error, 130 interrupted.\n");
}

std::string VersionText() { return std::string("tessaly-cli ") + TESSALY_VERSION + "\n"; }

}  // namespace tessaly::cli
