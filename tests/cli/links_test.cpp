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
#include "tests/ui/fake_aria2.h"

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

// Magnet and ed2k links inside wrappers: printed and given in JSON with their
// name; --aria2 hands the magnet link, and only it, to a loopback stand-in
// for aria2's RPC (a real aria2c would reach for trackers and the DHT);
// --print makes no command for either. Each refusal fails its address alone.
TEST_F(LinksTest, MagnetGoesToAria2AndEd2kIsRefusedWithItsReason) {
  const std::string magnet =
      "magnet:?xt=urn:btih:E1061849E2AD99FAF628FADE1F9C8D1AC0C6E4FB&dn=%E8%9A%81%E4%BA%BA+2015.mp4";
  const std::string ed2k = "ed2k://|file|a b.mp4|639088627|00DD43B69FD5D4873DE491AFA62049D6|/";
  const std::string magnetLink = "thunder://" + Base64("AA" + magnet + "ZZ") + "&srcid=119";
  const std::string ed2kLink = "qqdl://" + Base64(ed2k);
  const std::string fileLink = "thunder://" + Base64("AA" + FileAddress() + "ZZ");
  tessaly::testing::FakeAria2 aria2;
  const CliRun run = RunCli({"--json", "--aria2", magnetLink, ed2kLink, fileLink}, {},
                            {{"TESSALY_ARIA2_RPC", aria2.RpcUrl()}});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  std::istringstream lines(run.out);
  std::vector<nlohmann::json> results;
  for (std::string line; std::getline(lines, line);) results.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(results.size(), 3u) << run.out;
  EXPECT_EQ(results[0]["status"], "resolved") << run.err;
  EXPECT_EQ(results[0]["plain"], magnet);
  EXPECT_EQ(results[0]["name"], "蚁人 2015.mp4");
  EXPECT_EQ(results[0]["description"], "a magnet link (BitTorrent) decoded from a Thunder link");
  EXPECT_FALSE(results[0]["gid"].get<std::string>().empty());
  EXPECT_EQ(results[1]["status"], "handoff-failed");
  EXPECT_EQ(results[1]["plain"],
            "ed2k://|file|a%20b.mp4|639088627|00DD43B69FD5D4873DE491AFA62049D6|/");
  EXPECT_EQ(results[1]["name"], "a b.mp4");
  EXPECT_EQ(results[1]["gid"], "");
  EXPECT_NE(run.err.find(ed2kLink + ": not handed to aria2: aria2 does not fetch ed2k links"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(results[2]["status"], "resolved");
  EXPECT_EQ(results[2]["name"], "年度报告.pdf");
  // Two downloads: the magnet link as it is, with nothing of a page's, and the file.
  const std::vector<nlohmann::json> added = aria2.AddedUris();
  ASSERT_EQ(added.size(), 2u);
  EXPECT_TRUE(std::count(added.begin(), added.end(), nlohmann::json::array({magnet})) == 1);
  EXPECT_TRUE(std::count(added.begin(), added.end(), nlohmann::json::array({FileAddress()})) == 1);

  for (const std::string program : {"curl", "wget"}) {
    const CliRun print = RunCli({"--print", program, magnetLink, ed2kLink, fileLink});
    EXPECT_EQ(print.exitCode, 1) << print.err;
    EXPECT_EQ(std::count(print.out.begin(), print.out.end(), '\n'), 1) << print.out;
    EXPECT_NE(print.out.find(program), std::string::npos) << print.out;
    EXPECT_NE(print.err.find(": no " + program + " command for a magnet link: hand it to aria2"),
              std::string::npos)
        << print.err;
    EXPECT_NE(print.err.find(": no " + program + " command for an ed2k link"), std::string::npos)
        << print.err;
  }
}

// aria2 first fetches a magnet link's metadata, then follows that download
// with the torrent's: --wait ends with the torrent's end, not the metadata's.
TEST_F(LinksTest, WaitFollowsAMagnetLinksMetadataOnToTheTorrent) {
  const std::string magnet =
      "magnet:?xt=urn:btih:E1061849E2AD99FAF628FADE1F9C8D1AC0C6E4FB&dn=a.mp4";
  const struct {
    const char* torrent;  // the state of the download the metadata is followed by
    int exitCode;
    const char* said;  // on standard error; "" for nothing
  } rows[] = {
      {"complete", 0, ""},
      {"error", 1, ": the download of 'a.mp4' failed: aria2: Network problem has occurred"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.torrent);
    tessaly::testing::FakeAria2 aria2;
    aria2.SetNewState("complete");  // the metadata is there at once
    aria2.FollowMagnets(row.torrent, "a.mp4");
    const CliRun run =
        RunCli({"--json", "--aria2", "--wait=30", "thunder://" + Base64("AA" + magnet + "ZZ")}, {},
               {{"TESSALY_ARIA2_RPC", aria2.RpcUrl()}});
    EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
    if (*row.said == '\0')
      EXPECT_EQ(run.err, "") << run.err;
    else
      EXPECT_NE(run.err.find(row.said), std::string::npos) << run.err;
    ASSERT_EQ(aria2.AddedUris().size(), 1u);
    const std::string metadata = nlohmann::json::parse(run.out, nullptr, false).value("gid", "");
    const std::string torrent = aria2.FollowerOf(metadata);
    ASSERT_FALSE(torrent.empty());
    EXPECT_GE(aria2.StatusAsksOf(torrent), 1);
  }
}

}  // namespace
}  // namespace tessaly::cli::testing
