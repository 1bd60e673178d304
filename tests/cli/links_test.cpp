// tessaly-cli taking thunder://, flashget:// and qqdl:// links among its
// addresses: decoded without a captcha, printed and handed on like resolved
// files, a refused link failing alone.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "demo/demo_files.h"
#include "tests/cli/cli_process.h"
#include "tests/support/child_process.h"
#include "tests/support/file_contents.h"
#include "tests/support/loopback_server.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/time_scale.h"

namespace tessaly::cli::testing {
namespace {

using demo::Base64;
using tessaly::testing::LoopbackServer;

// "年度报告.pdf" percent-encoded as UTF-8, as a site writes a link's address.
constexpr std::string_view kName = "%E5%B9%B4%E5%BA%A6%E6%8A%A5%E5%91%8A.pdf";
// An array, because the bytes contain a zero: a string made from a plain pointer would end after
// the four characters of %PDF.
constexpr char kRawBytes[] = "%PDF\0\x01\xFF report";
// sizeof counts the terminating zero as well, 15 in all, so one is taken off to leave the 14 bytes
// of the file.
const std::string kBytes(kRawBytes, sizeof kRawBytes - 1);

class LinksTest : public ::testing::Test {
 protected:
  std::string FileAddress() const { return server.Url("/pub/") + std::string(kName); }

  LoopbackServer server{[](const tessaly::testing::RecordedRequest& request,
                           tessaly::testing::Connection& connection) {
    // Compared in its percent-encoded form, so a client that encoded the address a second time,
    // turning % into %25, would get the 404 below.
    if (request.target == "/pub/" + std::string(kName))
      connection.Respond(200, kBytes);
    else if (request.target == "/file/1")  // a page that hands out a session
      connection.Respond(200, "<html>no file here</html>", "Set-Cookie: sid=1; Path=/\r\n");
    else
      connection.Respond(404, "no");
  }};
  ScratchDir scratch;
};

// Whatever the wrapper, the same plain address, with nothing of a session.
TEST_F(LinksTest, LinksPrintAsResolvedFilesAndARefusedOneFailsAlone) {
  const std::string address = FileAddress();
  // The second link has a capital in its scheme and a tail after the Base64 text, the third wraps
  // an address of a scheme that is refused, and the fourth is one link inside another.
  const std::vector<std::string> links = {
      "thunder://" + Base64("AA" + address + "ZZ"),
      "Flashget://" + Base64("[FLASHGET]" + address + "[FLASHGET]") + "&site",
      "thunder://" + Base64("AAfile:///etc/passwdZZ"),
      "qqdl://" + Base64("thunder://" + Base64("AA" + address + "ZZ")),
  };
  const CliRun run = RunCli({"--json", links[0], links[1], links[2], links[3]});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  std::istringstream lines(run.out);
  std::vector<nlohmann::json> results;
  // parse throws on a line that is not JSON, which gtest reports as a failure, so stray text on
  // standard output cannot pass.
  for (std::string line; std::getline(lines, line);) results.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(results.size(), links.size()) << run.out;
  // Index 2 is the refused link; the others must all come down to the same address.
  for (std::size_t i : {0u, 1u, 3u}) {
    EXPECT_EQ(results[i]["status"], "resolved") << i;
    // The link comes back exactly as it was given, capital and tail included.
    EXPECT_EQ(results[i]["page_address"], links[i]);
    EXPECT_EQ(results[i]["plain"], address) << i;
    // Built anew from the plain address, so all three give the text of the first link, whichever
    // wrapper they came in.
    EXPECT_EQ(results[i]["thunder"], links[0]) << i;
    EXPECT_EQ(results[i]["flashget"],
              "flashget://" + Base64("[FLASHGET]" + address + "[FLASHGET]"));
  }
  EXPECT_EQ(results[3]["description"], "decoded from a QQ link around a Thunder link");
  EXPECT_EQ(results[2]["status"], "bad-link");
  EXPECT_EQ(results[2]["plain"], "");
  EXPECT_NE(run.err.find("no http, https or ftp address"), std::string::npos) << run.err;
  // One line of errors for four links: the three good ones add nothing to standard error.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_TRUE(server.Requests().empty()) << "a link is decoded, not fetched";
}

TEST_F(LinksTest, PrintedCommandFetchesTheExactBytesWithoutCookieOrReferer) {
  const std::string link = "thunder://" + Base64("AA" + FileAddress() + "ZZ");
  for (const std::string program : {"curl", "wget"}) {
    // A page of the same host before it leaves a cookie in the batch's store.
    const CliRun run =
        RunCli({"--print", program, "-"}, server.Url("/file/1") + "\n" + link + "\n");
    // The page holds no file, so the run has to fail with exit code 1. The error below proves that
    // the page was really read, and with it the cookie; without that, the checks for a missing
    // cookie would prove nothing.
    ASSERT_EQ(run.exitCode, 1) << run.err;
    ASSERT_NE(run.err.find("no hash key"), std::string::npos) << run.err;
    tessaly::testing::TemporaryFolder folder;
    const int status = RunPrintedCommands(run.out, folder.Path().string(), scratch, 30);
    ASSERT_EQ(status, 0) << run.out << tessaly::testing::FileContents(folder.Path() / "log");
    // The name on disk is the decoded form of the percent-encoded one in the address.
    EXPECT_TRUE(tessaly::testing::FileContents(folder.Path() / "年度报告.pdf") == kBytes)
        << run.out;
    const auto requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    // The last request is the one the shell's command made, since the program fetched the page
    // before the command was run.
    EXPECT_FALSE(requests.back().HasHeader("Cookie")) << program;
    EXPECT_FALSE(requests.back().HasHeader("Referer")) << program;
  }
}

}  // namespace
}  // namespace tessaly::cli::testing
