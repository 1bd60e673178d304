// The command line read in-process: every option in its long and short
// forms, '-', '--', and every way it can be wrong, each answered with one line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"

namespace tessaly::cli {
namespace {

struct Accepted {
  const char* name;
  std::vector<std::string> arguments;
  // What the options must hold; each check is a plain comparison.
  bool (*holds)(const Options&);
};

void PrintTo(const Accepted& row, std::ostream* out) { *out << row.name; }

const std::vector<Accepted> kAccepted = {
    {"AddressesInOrder",
     {"a.example/file/1", "b.example/file/2"},
     [](const Options& o) {
       return o.addresses == std::vector<std::string>{"a.example/file/1", "b.example/file/2"} &&
              o.inputFile.empty();
     }},
    {"HelpLong", {"--help"}, [](const Options& o) { return o.help; }},
    {"HelpShort", {"-h"}, [](const Options& o) { return o.help; }},
    {"VersionShort", {"-V"}, [](const Options& o) { return o.version; }},
    {"HelpWinsOverConflicts", {"--wait", "-h"}, [](const Options& o) { return o.help; }},
    {"JobsShortApart",
     {"-j", "4", "--captcha-command", "s", "x.example/file/1"},
     [](const Options& o) { return o.jobs == 4; }},
    {"JobsShortJoined",
     {"-j4", "--captcha-command=s", "x.example/file/1"},
     [](const Options& o) { return o.jobs == 4 && o.captchaCommand == "s"; }},
    {"JobsLongEquals",
     {"--jobs=64", "--captcha-command", "s"},
     [](const Options& o) { return o.jobs == 64; }},
    {"EveryValueOption",
     {"--input", "list.txt", "--captcha-command", "solve", "--captcha-file", "c.jpg",
      "--captcha-timeout", "3600", "--retries", "0", "--print", "aria2c", "--json"},
     [](const Options& o) {
       return o.inputFile == "list.txt" && o.captchaCommand == "solve" &&
              o.captchaFile == "c.jpg" && o.captchaTimeoutSeconds == 3600 && o.retries == 0 &&
              o.print == ShellProgram::aria2c && o.format == OutputFormat::json;
     }},
    {"DashReadsStandardInput",
     {"--json", "-"},
     [](const Options& o) { return o.inputFile == "-" && o.addresses.empty(); }},
    {"DoubleDashEndsOptions",
     {"--", "-h", "--json"},
     [](const Options& o) {
       return !o.help && o.format == OutputFormat::text && o.inputFile.empty() &&
              o.addresses == std::vector<std::string>{"-h", "--json"};
     }},
    {"WaitWithoutBound",
     {"--aria2", "--wait", "x.example/file/1"},
     [](const Options& o) {
       return o.aria2 && o.wait && !o.waitSeconds && o.addresses.size() == 1;
     }},
    {"WaitWithBound",
     {"--aria2", "--wait=90"},
     [](const Options& o) { return o.wait && o.waitSeconds == 90; }},
    // A following number is an address, not the bound.
    {"WaitBoundOnlyWithEquals",
     {"--aria2", "--wait", "90"},
     [](const Options& o) {
       return o.wait && !o.waitSeconds && o.addresses == std::vector<std::string>{"90"};
     }},
};

class AcceptedTest : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedTest, Parses) {
  const ParsedCommandLine parsed = ParseCommandLine(GetParam().arguments);
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_TRUE(GetParam().holds(*parsed.options));
}

INSTANTIATE_TEST_SUITE_P(CommandLine, AcceptedTest, ::testing::ValuesIn(kAccepted),
                         [](const auto& info) { return info.param.name; });

struct Refused {
  const char* name;
  std::vector<std::string> arguments;
  const char* error;  // the whole line
};

void PrintTo(const Refused& row, std::ostream* out) { *out << row.name; }

const std::vector<Refused> kRefused = {
    {"UnknownLong", {"--colour"}, "unknown option '--colour'"},
    {"UnknownShort", {"-x"}, "unknown option '-x'"},
    {"ShortFlagWithTail", {"-hV"}, "unknown option '-hV'"},
    {"MissingValue", {"--retries"}, "option --retries needs a value"},
    {"MissingShortValue", {"-j"}, "option --jobs needs a value"},
    {"FlagWithValue", {"--json=yes"}, "option --json takes no value"},
    {"NumberTooLarge",
     {"--retries", "101"},
     "option --retries takes a whole number from 0 to 100, not '101'"},
    {"NumberWithTail", {"-j", "4x"}, "option --jobs takes a whole number from 1 to 64, not '4x'"},
    {"NegativeNumber",
     {"--captcha-timeout=-1"},
     "option --captcha-timeout takes a whole number from 1 to 3600, not '-1'"},
    {"WaitBoundZero",
     {"--aria2", "--wait=0"},
     "option --wait takes a whole number from 1 to 604800, not '0'"},
    {"WaitBoundEmpty", {"--aria2", "--wait="}, "option --wait= needs a value after '='"},
    {"EmptyText",
     {"--captcha-command="},
     "option --captcha-command needs a value that is not empty"},
    {"UnknownProgram",
     {"--print", "lynx"},
     "option --print takes curl, wget or aria2c, not 'lynx'"},
    // A user's value is echoed short and without anything a terminal acts on.
    {"HostileValueEchoed",
     {"--print", "\x1b]52;c;AAAA\x07" + std::string(100, 'a')},
     "option --print takes curl, wget or aria2c, not '"},
    {"JobsWithoutSolver",
     {"-j", "2", "x.example/file/1"},
     "--jobs above 1 needs --captcha-command: a person answers one captcha at a time"},
    {"WaitWithoutAria2", {"--wait"}, "--wait follows the downloads of --aria2; give both"},
    {"PrintAndAria2",
     {"--print=wget", "--aria2"},
     "--print and --aria2 hand the files on in two ways; choose one"},
    {"InputAndAddresses",
     {"--input", "l.txt", "x.example/file/1"},
     "give page addresses either as arguments or as a list (--input, -), not both"},
    {"DashAndAddresses",
     {"-", "x.example/file/1"},
     "give page addresses either as arguments or as a list (--input, -), not both"},
    {"DashAndInput", {"-", "--input", "l.txt"}, "give '-' or --input, not both"},
};

class RefusedTest : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedTest, SaysWhyInOneLine) {
  const ParsedCommandLine parsed = ParseCommandLine(GetParam().arguments);
  EXPECT_FALSE(parsed.options);
  const std::string expected = GetParam().error;
  if (expected.back() == '\'')
    EXPECT_EQ(parsed.error.rfind(expected, 0), 0u) << parsed.error;
  else
    EXPECT_EQ(parsed.error, expected);
  EXPECT_EQ(parsed.error.find_first_of("\n\x1b\x07"), std::string::npos) << parsed.error;
  EXPECT_LT(parsed.error.size(), 200u) << parsed.error;
}

INSTANTIATE_TEST_SUITE_P(CommandLine, RefusedTest, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return info.param.name; });

// The help names every option the parser takes, short forms included.
TEST(HelpText, NamesEveryOption) {
  const std::string help = HelpText();
  for (const char* option : {"-h, --help", "-V, --version", "-j, --jobs", "--input",
                             "--captcha-command", "--captcha-timeout", "--captcha-file",
                             "--retries", "--print", "--aria2", "--wait[=SECS]", "--json", "--  "})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace tessaly::cli
