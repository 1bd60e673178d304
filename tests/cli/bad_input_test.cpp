// What a careless user or a broken solver hands tessaly-cli: each gets one
// clear line on standard error and the right exit code, never a crash.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "demo/demo_service.h"
#include "tests/cli/cli_process.h"

namespace tessaly::cli::testing {
namespace {

struct BadInput {
  const char* name;
  std::vector<std::string> arguments;  // "{page}" is a reachable page, "{demo}" the demo service,
                                       // "{dir}" the scratch folder
  std::string input;                   // standard input, or the --input file when "{file}" is used
  int exitCode;
  std::string message;     // on standard error
  std::string jsonStatus;  // with --json among the arguments: the status of the one line
};

const std::string kMiB(1 << 20, 'a');

const std::vector<BadInput> kBadInputs = {
    {"UnknownOption", {"--frobnicate", "{page}"}, {}, 2, "unknown option '--frobnicate'", {}},
    {"UnknownShortOption", {"-x"}, {}, 2, "unknown option '-x'", {}},
    {"MissingValue", {"{page}", "--retries"}, {}, 2, "option --retries needs a value", {}},
    {"NumberThatIsNone", {"--retries", "two", "{page}"}, {}, 2, "takes a whole number", {}},
    {"JobsWithoutSolver",
     {"--jobs", "2", "{page}"},
     {},
     2,
     "--jobs above 1 needs --captcha-command",
     {}},
    {"PrintForAnUnknownProgram",
     {"--print", "lynx", "{page}"},
     {},
     2,
     "option --print takes curl, wget or aria2c, not 'lynx'",
     {}},
    {"WaitWithoutAria2",
     {"--wait", "{page}"},
     {},
     2,
     "--wait follows the downloads of --aria2",
     {}},
    {"PrintAndAria2", {"--print=wget", "--aria2", "{page}"}, {}, 2, "choose one", {}},
    {"MissingInputFile", {"--input", "{dir}/none.txt"}, {}, 2, "cannot open", {}},
    {"FlagWithValue", {"--json=yes", "{page}"}, {}, 2, "option --json takes no value", {}},
    {"EmptyAddress", {"--json", ""}, {}, 1, ": the page address is empty", "bad-address"},
    {"NoAddressAtAll",
     {"--json", "not-an-address"},
     {},
     1,
     "not-an-address: the page address names no host",
     "bad-address"},
    {"DashReadsTheList",
     {"--json", "-"},
     "not-an-address\n",
     1,
     "not-an-address: the page address names no host",
     "bad-address"},
    {"FtpAddress",
     {"--json", "ftp://127.0.0.1/file/1"},
     {},
     1,
     ": the page address is no http or https address",
     "bad-address"},
    {"NoHost",
     {"--json", "http:///file/1"},
     {},
     1,
     ": the page address names no host",
     "bad-address"},
    {"MebibyteLine",
     {"--json", "--input", "{file}"},
     "http://x/file/" + kMiB + "\n",
     1,
     "longer than 8192 bytes",
     "bad-address"},
    {"BytesThatAreNoUtf8",
     {"--json", "--input", "{file}"},
     "http://x/file/\xff\xfe\xc3\n",
     1,
     "not valid UTF-8",
     "bad-address"},
    {"ZeroByteInLine",
     {"--json"},
     std::string("http://x/fi\0le/1\n", 17),
     1,
     "holds a zero byte",
     "bad-address"},
    {"SolverPrintsNothing",
     {"--json", "--retries", "0", "--captcha-command", "{dir}/silent.sh", "{page}"},
     {},
     1,
     "the captcha solver printed no answer",
     "no-answer"},
    {"SolverFails",
     {"--json", "--retries", "0", "--captcha-command", "{dir}/fails.sh", "{page}"},
     {},
     1,
     "failed with exit status 3",
     "no-answer"},
    {"SolverHangs",
     {"--json", "--retries", "0", "--captcha-timeout", "1", "--captcha-command", "{dir}/hangs.sh",
      "{page}"},
     {},
     1,
     "no answer within 1 s and was stopped",
     "no-answer"},
    // Said once, before any address is tried.
    {"SolverMissing",
     {"--json", "--captcha-command", "{dir}/absent.sh", "{page}", "{page}"},
     {},
     2,
     "cannot run the captcha solver '",
     {}},
    {"SolverNotOnPath",
     {"--json", "--captcha-command", "no-such-solver-here", "{page}"},
     {},
     2,
     "cannot run the captcha solver 'no-such-solver-here': no such program on PATH",
     {}},
    {"MissingInputFileBeforeAnyAddress",
     {"--input", "{dir}/none.txt", "--captcha-command", "{dir}/absent.sh"},
     {},
     2,
     "cannot open '",
     {}},
    {"ListWithoutAddress",
     {"-"},
     "# only a comment\n\n  \n",
     2,
     "no page address in standard input",
     {}},
    {"EmptyListFile", {"--input", "{file}"}, "", 2, "no page address in '", {}},
    {"SolverAnswersNoUtf8",
     {"--json", "--retries", "0", "--captcha-command", "{dir}/latin1.sh", "{page}"},
     {},
     1,
     "the answer is not valid UTF-8",
     "no-answer"},
    {"NotADownloadPage",
     {"--json", "--captcha-command", "{dir}/silent.sh", "{demo}/"},
     {},
     1,
     "the page holds no hash key",
     "no-hash-key"},
};

class BadInputTest : public ::testing::TestWithParam<BadInput> {
 protected:
  static void SetUpTestSuite() {
    service = new demo::DemoService();
    ASSERT_TRUE(service->Start());
    scratch->Write("silent.sh", "#!/bin/sh\nexit 0\n", true);
    scratch->Write("fails.sh", "#!/bin/sh\necho ABCD\nexit 3\n", true);
    scratch->Write("hangs.sh", "#!/bin/sh\nsleep 30\necho ABCD\n", true);
    scratch->Write("latin1.sh", "#!/bin/sh\nprintf 'AB\\351D\\n'\n", true);
  }
  static void TearDownTestSuite() { delete service; }

  static std::string Expand(std::string argument, const std::string& inputFile) {
    const auto replace = [&argument](const std::string& from, const std::string& to) {
      if (const std::size_t at = argument.find(from); at != std::string::npos)
        argument.replace(at, from.size(), to);
    };
    replace("{page}", "http://" + service->Host() + "/file/1001");
    replace("{demo}", "http://" + service->Host());
    replace("{dir}", scratch->path());
    replace("{file}", inputFile);
    return argument;
  }

  static inline ScratchDir* scratch = new ScratchDir();  // lives as long as the process
  static inline demo::DemoService* service = nullptr;
};

TEST_P(BadInputTest, SaysWhatIsWrongWithTheRightExitCode) {
  const BadInput& bad = GetParam();
  const std::string inputFile = scratch->Write(std::string(bad.name) + ".txt", bad.input);
  std::vector<std::string> arguments;
  bool usesFile = false;
  for (const std::string& argument : bad.arguments) {
    usesFile = usesFile || argument == "{file}";
    arguments.push_back(Expand(argument, inputFile));
  }
  const CliRun run = RunCli(arguments, usesFile ? std::string() : bad.input,
                            {{"TESSALY_SERVICE_HOST", service->Host()}});

  EXPECT_EQ(run.exitCode, bad.exitCode) << run.err;
  EXPECT_NE(run.err.find(bad.message), std::string::npos) << run.err;
  EXPECT_EQ(run.err.rfind("tessaly-cli: ", 0), 0u) << run.err;
  EXPECT_LT(run.err.size(), 600u) << "the message stays short even for a 1 MiB line";
  EXPECT_LT(run.seconds, 15.0);
  if (bad.exitCode == 2) {
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
  if (!bad.jsonStatus.empty()) {
    const nlohmann::json line = nlohmann::json::parse(run.out);  // one whole UTF-8 line
    EXPECT_EQ(line["status"], bad.jsonStatus);
    EXPECT_FALSE(line["error"].get<std::string>().empty());
    EXPECT_EQ(line["plain"], "");
  }
}

INSTANTIATE_TEST_SUITE_P(Cli, BadInputTest, ::testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CliBasics, HelpAndVersionAsLinuxToolsDo) {
  const CliRun help = RunCli({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: tessaly-cli [OPTION]... [--] PAGE-ADDRESS...\n", 0), 0u);
  EXPECT_NE(help.out.find("--captcha-command CMD"), std::string::npos);
  EXPECT_NE(help.out.find("renamed over it, so PATH always holds one whole"), std::string::npos);
  EXPECT_TRUE(help.err.empty());
  for (const char* option : {"--version", "-V"}) {
    const CliRun version = RunCli({option});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("tessaly-cli ", 0), 0u);
    EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1);
  }
  EXPECT_EQ(RunCli({"-h"}).out, help.out);
}

TEST(CliBasics, NoTerminalAndNoSolverFailsTheAddressPlainly) {
  demo::DemoService service;
  ASSERT_TRUE(service.Start());
  // RunCli gives the program no controlling terminal.
  const CliRun run = RunCli({"http://" + service.Host() + "/file/1001"}, {},
                            {{"TESSALY_SERVICE_HOST", service.Host()}});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("no terminal to ask the captcha on (use --captcha-command)"),
            std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace tessaly::cli::testing
