// tessaly-cli speaks the user's language: Chinese under a zh_CN locale,
// English under C or where the locale is not installed. What scripts read
// (exit statuses, JSON keys and status words) is the same in every language.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/aria2_words.h"
#include "cli/batch_progress.h"
#include "tests/cli/cli_process.h"
#include "tests/support/aria2_daemon.h"
#include "translation/translation.h"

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

// The words the program composes from typed values: a link's refusal (as a
// script reads it), aria2 out of reach (the line on standard error), the
// progress line a terminal shows and the note on cookies left out.
TEST_P(LanguageTest, LinkAria2AndProgressWordsFollowTheLocale) {
  const bool chinese = GetParam().chinese;
  const std::string nobody =
      "http://127.0.0.1:" + std::to_string(tessaly::testing::FreeLoopbackPort()) + "/jsonrpc";
  struct Said {
    const char* what;
    std::string shown;
    std::string english;
    std::string chinese;
  };
  std::vector<Said> said;

  const testing::CliRun link = RunCli({"--json", "thunder://%%%***"}, {}, Environment());
  EXPECT_EQ(link.exitCode, 1);
  const nlohmann::json line = nlohmann::json::parse(link.out.substr(0, link.out.find('\n')));
  EXPECT_EQ(line.at("status"), "bad-link");
  said.push_back(
      {"link refusal", line.at("error"), "the link is not Base64", "链接不是有效的 Base64 编码"});

  // A Thunder link whose host has no IDNA form ("a☃.example"): no command.
  const testing::CliRun refused = RunCli(
      {"--json", "--print", "curl", "thunder://QUFodHRwOi8vYeKYgy5leGFtcGxlL2EuYmluWlo="}, {},
      Environment());
  EXPECT_EQ(refused.exitCode, 1);
  const nlohmann::json refusal =
      nlohmann::json::parse(refused.out.substr(0, refused.out.find('\n')));
  EXPECT_EQ(refusal.at("status"), "handoff-failed");
  said.push_back({"host without an IDNA form", refusal.at("error"),
                  "the plain address: the address's host name has no ASCII (IDNA) form that a "
                  "download program could contact",
                  "普通地址：地址的主机名没有下载程序能连接的 ASCII（IDNA）形式"});

  std::map<std::string, std::string> withAria2 = Environment();
  withAria2["TESSALY_ARIA2_RPC"] = nobody;
  withAria2["TESSALY_ARIA2_SECRET"] = "s3cr3t-value";
  const testing::CliRun aria2 = RunCli({"--aria2", "http://a.localhost/file/1"}, {}, withAria2);
  EXPECT_EQ(aria2.exitCode, 1);
  said.push_back(
      {"aria2 out of reach", aria2.err,
       "tessaly-cli: cannot reach aria2 at " + nobody + " (is aria2c running with --enable-rpc?)\n",
       "tessaly-cli: 连不上 aria2（" + nobody + "）：aria2c 是否带 --enable-rpc 运行？\n"});

  // In this process, with the row's locale; the C locale again afterwards.
  for (const auto& [name, value] : Environment()) ::setenv(name.c_str(), value.c_str(), 1);
  UseUserLanguage();
  said.push_back({"progress line", BatchProgressLine({1200, 3, std::nullopt}, 95, 80),
                  "1200 of ? done, 3 failed, 95 addresses/s",
                  "已完成 1200 / ?，失败 3，每秒 95 个地址"});
  // Too narrow for the longest: the next is chosen by columns, a Chinese
  // character taking two.
  said.push_back({"narrow progress line", BatchProgressLine({1200, 3, std::nullopt}, 95, 36),
                  "1200/? done, 3 failed, 95/s", "完成 1200/?，失败 3，95/秒"});
  said.push_back({"one cookie left out", CookiesLeftOutWords(1),
                  "1 cookie with bytes outside ASCII was left out of the Cookie line",
                  "有 1 个 Cookie 含 ASCII 以外的字节，没有放进 Cookie 行"});
  said.push_back({"cookies left out", CookiesLeftOutWords(3),
                  "3 cookies with bytes outside ASCII were left out of the Cookie line",
                  "有 3 个 Cookie 含 ASCII 以外的字节，没有放进 Cookie 行"});
  said.push_back({"no cookie left out", CookiesLeftOutWords(0), "", ""});
  std::setlocale(LC_MESSAGES, "C");

  for (const Said& words : said)
    EXPECT_EQ(words.shown, chinese ? words.chinese : words.english) << words.what;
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
