// tessaly-cli speaks the user's language: Chinese under a zh_CN locale,
// English under C or where the locale is not installed. What scripts read
// (exit statuses, JSON keys and status words) is the same in every language.
#include <gtest/gtest.h>

#include <clocale>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/cli/cli_process.h"

namespace tessaly::cli {
namespace {

using testing::RunCli;

bool ChineseLocaleInstalled() {
  locale_t chinese = newlocale(LC_MESSAGES_MASK, "zh_CN.UTF-8", static_cast<locale_t>(0));
  if (chinese == static_cast<locale_t>(0)) return false;
  freelocale(chinese);
  return true;
}

struct LanguageCase {
  const char* name;
  std::map<std::string, std::string> environment;
  bool chinese;
};

void PrintTo(const LanguageCase& row, std::ostream* out) { *out << row.name; }

class LanguageTest : public ::testing::TestWithParam<LanguageCase> {
 protected:
  void SetUp() override {
    if (GetParam().chinese && !ChineseLocaleInstalled())
      GTEST_SKIP() << "the zh_CN.UTF-8 locale is not generated (scripts/setup.sh --for-tests)";
  }
  // The rows name what they set; the rest is cleared so the test's own
  // environment cannot decide.
  std::map<std::string, std::string> Environment() const {
    std::map<std::string, std::string> environment = {
        {"LANG", ""}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANGUAGE", ""}};
    for (const auto& [name, value] : GetParam().environment) environment[name] = value;
    return environment;
  }
};

TEST_P(LanguageTest, HelpAndMessagesFollowTheLocale) {
  const testing::CliRun help = RunCli({"--help"}, {}, Environment());
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind(GetParam().chinese ? "用法：tessaly-cli" : "Usage: tessaly-cli", 0), 0u)
      << help.out.substr(0, 80);

  const testing::CliRun usage = RunCli({"--bogus"}, {}, Environment());
  EXPECT_EQ(usage.exitCode, 2);
  EXPECT_EQ(usage.err, GetParam().chinese
                           ? "tessaly-cli: 未知选项“--bogus”（见 tessaly-cli --help）\n"
                           : "tessaly-cli: unknown option '--bogus' (see tessaly-cli --help)\n");

  // A refused address, as a script reads it: the words change, nothing else.
  const testing::CliRun json = RunCli({"--json", "no-host-here"}, {}, Environment());
  EXPECT_EQ(json.exitCode, 1);
  const nlohmann::json line = nlohmann::json::parse(json.out.substr(0, json.out.find('\n')));
  EXPECT_EQ(line.at("status"), "bad-address");
  EXPECT_EQ(line.at("page_address"), "no-host-here");
  EXPECT_EQ(line.at("error"),
            GetParam().chinese ? "页面地址里没有主机名" : "the page address names no host");
}

INSTANTIATE_TEST_SUITE_P(
    Cli, LanguageTest,
    ::testing::Values(
        LanguageCase{"Chinese", {{"LANG", "zh_CN.UTF-8"}}, true},
        LanguageCase{
            "ChineseByLanguageList", {{"LANG", "zh_CN.UTF-8"}, {"LANGUAGE", "zh_CN:en"}}, true},
        LanguageCase{"PlainC", {{"LANG", "C"}}, false},
        LanguageCase{"LcAllWinsOverLang", {{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", "C"}}, false},
        LanguageCase{"LocaleNotInstalled", {{"LANG", "xx_YY.UTF-8"}}, false},
        LanguageCase{"LanguageWithoutCatalogue", {{"LANG", "C.UTF-8"}, {"LANGUAGE", "fr"}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaly::cli
