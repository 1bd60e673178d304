// tessaly-cli hands on the same record as the window: a cookie with bytes
// outside ASCII is absent from every printed command, and standard error says
// so once, as the program's other warnings.
#include <gtest/gtest.h>

#include "cli/hand_off.h"
#include "cli/result_output.h"
#include "web/cookie_store.h"

namespace tessaly::cli {
namespace {

TEST(CliHandOff, CommandLeavesOutANonAsciiCookieAndStandardErrorSaysSoOnce) {
  ClearCookieStore();
  ImportParsedCookies({"h.localhost\tFALSE\t/\tFALSE\t0\tsid\t1",
                       "h.localhost\tFALSE\t/\tFALSE\t0\tlang\t\xD6\xD0"});
  for (const ShellProgram program :
       {ShellProgram::curl, ShellProgram::wget, ShellProgram::aria2c}) {
    AddressResult result;
    result.pageAddress = "http://h.localhost/file/1";
    result.downloadPage = Text(result.pageAddress);
    result.status = AddressStatus::resolved;
    result.fields[static_cast<std::size_t>(Field::plainAddress)] =
        Text("http://h.localhost/d/1/a.zip");
    HandOff(result, {.print = program});
    ASSERT_TRUE(result.Succeeded()) << result.error;
    // curl's Cookie line; the cookie file's line of wget and aria2c.
    const std::string sent = program == ShellProgram::curl ? "Cookie: sid=1'"
                                                           : "'h.localhost' 'FALSE' '/' 'FALSE' "
                                                             "'2147483647' 'sid' '1' ";
    EXPECT_NE(result.command.find(sent), std::string::npos) << result.command;
    EXPECT_EQ(result.command.find("lang"), std::string::npos) << result.command;
    EXPECT_EQ(FormatProblems(result),
              "tessaly-cli: http://h.localhost/file/1: 1 cookie with bytes outside ASCII was left "
              "out of the Cookie line\n");
    // The JSON line carries the same command.
    const std::string json =
        FormatResult(result, {.format = OutputFormat::json, .print = ShellProgram::curl});
    EXPECT_EQ(json.find("lang"), std::string::npos) << json;
  }
  ClearCookieStore();
}

}  // namespace
}  // namespace tessaly::cli
