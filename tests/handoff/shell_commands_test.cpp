#include "handoff/shell_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "demo/storage_host.h"
#include "tests/handoff/demo_retrieval.h"
#include "tests/support/aria2_daemon.h"
#include "tests/support/child_process.h"
#include "tests/support/file_contents.h"

namespace tessaly {
namespace {

using testing::FileContents;

using testing::ChildOptions;
using testing::RunShell;
using testing::TemporaryFolder;
namespace fs = std::filesystem;

constexpr std::chrono::seconds kLongestRun(60);

// Each piece has to be ended by a zero byte, and bytes after the last one are dropped. Empty
// arguments are kept: "a\0\0b\0" gives "a", "" and "b".
std::vector<std::string> SplitAtZero(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t from = 0;
  // The step moves `from` past the zero just used before it searches again; the other order would
  // find the same zero for ever.
  for (std::size_t zero = bytes.find('\0'); zero != std::string::npos;
       from = zero + 1, zero = bytes.find('\0', from))
    out.push_back(bytes.substr(from, zero - from));
  return out;
}

// Sends the quoted bytes through a real shell and reads them back, so what counts is the shell's
// reading and not the form of the quoting.
TEST(ShellQuote, EveryByteComesThroughTheShellUnchanged) {
  TemporaryFolder folder;
  std::string bytes;
  // Starts at 1, since a zero byte cannot stand in a program argument.
  for (int code = 1; code < 256; ++code) bytes += static_cast<char>(code);
  // Puts quotes and a backslash side by side, where a quoting that handles each quote alone could
  // still go wrong.
  bytes += "''\\'";
  // The '%s' format makes printf write the argument as it is, without reading escapes in it and
  // without a line end, so the file can be compared byte for byte.
  const int status = RunShell("printf '%s' " + ShellQuote(bytes) + " > out",
                              {.directory = folder.Path().string()}, kLongestRun);
  ASSERT_EQ(status, 0);
  // Compares inside EXPECT_TRUE so that a failure does not print the 255 raw byte values.
  EXPECT_TRUE(FileContents(folder.Path() / "out") == bytes);
}

// The order of the values differs between the two halves. The record is filled as address,
// referer, agent, cookies and file name; the expectations below it run address, file name, cookie
// line, referer, agent. A new row has to follow both.
struct HostileCase {
  const char* name;
  HandoffRecord record;
  // What each value must arrive as: one argument, defused but not reinterpreted.
  std::string address, fileName, cookieLine, referer, agent;
  // What wget and aria2c read as their cookie file: the pairs that fit in
  // one, scoped to the address's host.
  std::string cookieFile;
};

// aria2c ends the Cookie line it builds from a cookie file with ";".
std::string WithoutLastSemicolon(std::string cookie) {
  // back() needs a string that is not empty. A line without the semicolon passes unchanged, so the
  // same check serves all three programs.
  if (!cookie.empty() && cookie.back() == ';') cookie.pop_back();
  return cookie;
}

// One Netscape cookie-file line for host "h".
std::string CookieFileLine(const std::string& name, const std::string& value) {
  // The seven fields are separated by tabs: host, whether subdomains match, path, whether https is
  // required, expiry, name, value. FALSE in the second field keeps the cookie to "h" itself.
  return "h\tFALSE\t/\tFALSE\t2147483647\t" + name + "\t" + value + "\n";
}

// Each program is replaced by a stand-in that writes its arguments, each ended
// by a zero byte, to <name>.argv, and the cookie file it was given to
// <name>.argv.cookies.
class HostileCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(folder.Path() / "bin");
    for (const char* program : {"curl", "wget", "aria2c"}) {
      const fs::path script = folder.Path() / "bin" / program;
      // The script empties its .argv file first, so a later run does not add to an earlier one. It
      // copies the cookie file while it runs, because aria2c's is gone once the command line has
      // ended. "\\000" reaches the script as \000, which its printf turns into the zero byte. The
      // stream is a temporary and is closed at the end of this statement, before the script is
      // first run.
      std::ofstream(script) << "#!/bin/sh\n"
                               "out=\"$ARGV_DIR/$(basename \"$0\").argv\"\n"
                               ": > \"$out\"\n"
                               "for a in \"$@\"; do printf '%s\\000' \"$a\" >> \"$out\"\n"
                               "  case \"$a\" in --load-cookies=*)\n"
                               "    cat \"${a#--load-cookies=}\" > \"$out.cookies\"\n"
                               "    echo \"${a#--load-cookies=}\" > \"$out.cookie-path\";;\n"
                               "  esac\n"
                               "done\n";
      ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    }
  }

  // `program` has to be the one that `command` starts, because it picks the .argv file that is
  // read afterwards.
  std::vector<std::string> Run(const std::string& program, const std::string& command) {
    const std::string dir = folder.Path().string();
    const int status = RunShell(
        command,
        {.environment = {"PATH=" + dir + "/bin:/usr/bin:/bin", "HOME=" + dir, "ARGV_DIR=" + dir},
         .directory = dir},
        kLongestRun);
    // ASSERT_EQ cannot be used in a function that returns a value. A failed command is reported
    // here and its arguments are still compared.
    EXPECT_EQ(status, 0) << command;
    return SplitAtZero(FileContents(folder.Path() / (program + ".argv")));
  }

  // Shared by all rows of the test, so what one row writes is still there for the next.
  TemporaryFolder folder;
};

// Runs each row through the three programs and checks three things: the exact argument list, the
// cookie file's content, and that no part of a value ran as a command.
TEST_F(HostileCommandTest, EveryValueStaysOneArgumentAndRunsNothing) {
  // In an address a line break or a blank is percent-encoded; in a header or file name each
  // line-break character becomes a blank, so "A\r\ntouch" turns into "A", two blanks and "touch".
  // File names that begin with "-" get "./" in front, as "-o" would be an option and "-" standard
  // output. Rows without a last value expect no cookie file: "$HOME" has no "=" to split a pair
  // at, and the value with a line break does not fit in one line of the file.
  const std::vector<HostileCase> cases = {
      {"quotes",
       {"http://h/'a'\"b\"", "http://h/'p'", "'ua'\"x\"", "s='x'\"y\"", "a'b\"c.txt"},
       "http://h/'a'\"b\"",
       "a'b\"c.txt",
       "Cookie: s='x'\"y\"",
       "http://h/'p'",
       "'ua'\"x\"",
       CookieFileLine("s", "'x'\"y\"")},
      {"command substitution",
       {"http://h/$(touch PWNED)", "http://h/`touch PWNED`", "`touch PWNED`", "v=$(touch PWNED)",
        "$(touch PWNED).txt"},
       "http://h/$(touch%20PWNED)",
       "$(touch PWNED).txt",
       "Cookie: v=$(touch PWNED)",
       "http://h/`touch%20PWNED`",
       "`touch PWNED`",
       CookieFileLine("v", "$(touch PWNED)")},
      {"separators",
       {"http://h/a;touch${IFS}PWNED&b|c", "http://h/&&touch${IFS}PWNED", "x;touch PWNED",
        "v=1 && touch PWNED", "x; touch PWNED; y"},
       "http://h/a;touch${IFS}PWNED&b|c",
       "x; touch PWNED; y",
       "Cookie: v=1 && touch PWNED",
       "http://h/&&touch${IFS}PWNED",
       "x;touch PWNED",
       CookieFileLine("v", "1 && touch PWNED")},
      {"line breaks",
       {"http://h/a\ntouch PWNED", "http://h/\r\ntouch PWNED", "A\r\ntouch PWNED",
        "v=1\ntouch PWNED", "a\ntouch PWNED"},
       "http://h/a%0Atouch%20PWNED",
       "a touch PWNED",
       "Cookie: v=1 touch PWNED",
       "http://h/%0D%0Atouch%20PWNED",
       "A  touch PWNED"},
      {"bytes above 0x7F",
       {"http://h/\xD6\xD0'", "http://h/\xE4\xB8\xAD", "\xFF\xFE'", "v=\xD6\xD0'",
        "\xE4\xB8\xAD\xFF'\x80.txt"},
       "http://h/%D6%D0'",
       "\xE4\xB8\xAD\xFF'\x80.txt",
       "Cookie: v=\xD6\xD0'",
       "http://h/%E4%B8%AD",
       "\xFF\xFE'",
       CookieFileLine("v", "\xD6\xD0'")},
      {"globs, variables, options",
       {"--output=PWNED", "~root", "$HOME", "$HOME", "-o"},
       "--output=PWNED",
       "./-o",
       "Cookie: $HOME",
       "~root",
       "$HOME"},
      {"names that mean something else",
       {"http://h/*", "http://h/?", "*", "", "-"},
       "http://h/*",
       "./-",
       "",
       "http://h/?",
       "*"},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& n = c.fileName;
    // The lists are compared whole, so the order in which the options are added here has to match
    // the commands.
    std::vector<std::string> curl = {"-fL", "--globoff", "--proto", "=http,https", "-o", n};
    std::vector<std::string> wget = {"--output-document=" + n};
    std::vector<std::string> aria2c = {"--follow-torrent=false", "--follow-metalink=false",
                                       "--out=" + n};
    // curl gets its cookies as a header line, the other two as a cookie file, which ties the
    // cookie to its host.
    if (!c.cookieLine.empty()) curl.insert(curl.end(), {"-H", c.cookieLine});
    if (!c.cookieFile.empty()) {
      // wget reads the cookies from standard input and leaves no file behind. aria2c gets a file
      // whose name changes from run to run, so "FILE" stands in its place for the comparison.
      wget.push_back("--load-cookies=/dev/stdin");
      aria2c.push_back("--load-cookies=FILE");
    }
    // The "--" ends the options. Without it the address "--output=PWNED" would be taken as one.
    curl.insert(curl.end(), {"-H", "Referer: " + c.referer, "-A", c.agent, "--", c.address});
    wget.insert(wget.end(), {"--referer=" + c.referer, "--user-agent=" + c.agent, "--", c.address});
    aria2c.insert(aria2c.end(),
                  {"--referer=" + c.referer, "--user-agent=" + c.agent, "--", c.address});

    EXPECT_EQ(Run("curl", CurlCommand(c.record)), curl);
    fs::remove(folder.Path() / "wget.argv.cookies");
    fs::remove(folder.Path() / "aria2c.argv.cookies");
    EXPECT_EQ(Run("wget", WgetCommand(c.record)), wget);
    EXPECT_TRUE(FileContents(folder.Path() / "wget.argv.cookies") == c.cookieFile);
    // aria2c's cookie file is a new one each time, and gone once the line ended.
    std::vector<std::string> aria2cSeen = Run("aria2c", Aria2cCommand(c.record));
    for (std::string& argument : aria2cSeen)
      if (argument.rfind("--load-cookies=", 0) == 0) {
        // "--load-cookies=" is 15 characters long, so substr(15) is the path alone. The file has
        // to be gone by now, and then the changing path is replaced by the word the expected list
        // uses.
        EXPECT_FALSE(fs::exists(argument.substr(15))) << argument;
        argument = "--load-cookies=FILE";
      }
    EXPECT_EQ(aria2cSeen, aria2c);
    EXPECT_TRUE(FileContents(folder.Path() / "aria2c.argv.cookies") == c.cookieFile);
    // A line break in a pasted command would make the terminal run its first part before the rest
    // is there.
    for (const std::string& line :
         {CurlCommand(c.record), WgetCommand(c.record), Aria2cCommand(c.record)})
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    EXPECT_FALSE(fs::exists(folder.Path() / "PWNED"));
    EXPECT_FALSE(fs::exists(folder.Path() / "bin" / "PWNED"));
  }
}

// The commands fetch the real file from the demo service, as the user would
// paste them into a terminal.
class LiveCommandTest : public testing::DemoRetrieval,
                        public ::testing::WithParamInterface<std::string> {};

TEST_P(LiveCommandTest, FetchesTheFileUnderItsName) {
  // The two files share one service and one cookie store within a test, so the store is cleared
  // before each retrieval. Otherwise the second record could carry the first file's session.
  for (const std::string fileId : {"1001", "1004"}) {
    SCOPED_TRACE(fileId);
    ClearCookieStore();
    Resolve(fileId);
    const auto record = BuildHandoffRecord(AddressBox::plain, state.Get(Field::plainAddress),
                                           pageUrl, CookiesFor(fileId));
    ASSERT_TRUE(record.has_value());
    // Checked before the command runs, because the saved file is looked up under SavedName below.
    ASSERT_EQ(record->fileName, SavedName(fileId));

    // A new folder for each file, so a download left from the round before cannot pass for this
    // one.
    TemporaryFolder folder;
    const std::string& program = GetParam();
    // Anything that is neither "curl" nor "wget" falls through to aria2c, so a fourth program
    // needs its own branch here.
    const std::string command = program == "curl"   ? CurlCommand(*record)
                                : program == "wget" ? WgetCommand(*record)
                                                    : Aria2cCommand(*record);
    const std::string dir = folder.Path().string();
    // Both output streams go to a log that a failure message quotes. With HOME in the empty
    // folder, the settings files of whoever runs the tests, such as .curlrc or .wgetrc, play no
    // part.
    const int status = RunShell(
        command + " > log 2>&1",
        {.environment = {"PATH=/usr/bin:/bin", "HOME=" + dir}, .directory = dir}, kLongestRun);
    ASSERT_EQ(status, 0) << command << "\n" << FileContents(folder.Path() / "log");
    const std::string saved = FileContents(folder.Path() / SavedName(fileId));
    // Compares the sizes first, as a short download is easier to recognise from two numbers than
    // from a failed comparison of contents.
    EXPECT_EQ(saved.size(), File(fileId).size);
    EXPECT_TRUE(saved == Content(fileId));

    const auto seen = service.DownloadRequests();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().status, 200);
    // The session that the service solved for this file must come back as the whole cookie line,
    // so an extra cookie fails as well as a missing one.
    EXPECT_EQ(WithoutLastSemicolon(seen.back().cookie),
              "PHPSESSID=" + service.SolvedSession(fileId));
    EXPECT_EQ(seen.back().referer, pageUrl.str());
    EXPECT_EQ(seen.back().userAgent, record->userAgent);
  }
}

// The parameter becomes the end of the test's name, so a failure says which program it was.
INSTANTIATE_TEST_SUITE_P(Programs, LiveCommandTest, ::testing::Values("curl", "wget", "aria2c"),
                         [](const auto& info) { return info.param; });

// The "=" before the list tells curl to allow these protocols and no others, so a redirect cannot
// lead to another kind. The closing quote in the searched text makes sure that nothing follows the
// list.
TEST(CurlCommand, AllowsOnlyTheAddresssOwnKindOfProtocol) {
  HandoffRecord record{"ftp://h/a.zip", "", "ua", "", "a.zip"};
  EXPECT_NE(CurlCommand(record).find("--proto '=ftp' "), std::string::npos);
  // Schemes are case-insensitive, so capitals must not let an ftp address fall into the http
  // group.
  record.address = "FTP://h/a.zip";
  EXPECT_NE(CurlCommand(record).find("--proto '=ftp' "), std::string::npos);
  record.address = "https://h/a.zip";
  EXPECT_NE(CurlCommand(record).find("--proto '=http,https' "), std::string::npos);
}

// The download address answers with a redirect to a storage host on
// 127.0.0.2, another host to every cookie store: each command fetches the
// file, and the session's cookie reaches the service only.
class RedirectedCommandTest : public testing::DemoRetrieval,
                              public ::testing::WithParamInterface<ShellProgram> {
 protected:
  // The order matters: the storage host has to run before its origin can be read, and the service
  // is told of the move before the base class starts it. A failed ASSERT here also keeps the test
  // body from running.
  void SetUp() override {
    ASSERT_TRUE(storage.Start());
    service.SetDownloadsMovedTo(storage.Origin());
    DemoRetrieval::SetUp();
  }
  demo::StorageHost storage;
};

TEST_P(RedirectedCommandTest, FileArrivesAndTheStorageHostSeesNoCookie) {
  Resolve("1002");
  // No cookies are passed in, unlike in the test above. The retrieval has left the session in the
  // process's cookie store, and the record is made from there.
  const auto record = HandoffRecordFor(AddressBox::plain, state.Get(Field::plainAddress),
                                       AddressSource::retrieval, pageUrl);
  ASSERT_TRUE(record.has_value());
  // With an empty cookie line the storage host would see no cookie whatever the command did, and
  // the test would prove nothing.
  ASSERT_FALSE(record->cookies.empty());
  const std::string command = CommandFor(GetParam(), *record);
  TemporaryFolder folder;
  const std::string dir = folder.Path().string();
  const int status = RunShell(
      command + " > log 2>&1",
      {.environment = {"PATH=/usr/bin:/bin", "HOME=" + dir}, .directory = dir}, kLongestRun);
  ASSERT_EQ(status, 0) << command << "\n" << FileContents(folder.Path() / "log");
  EXPECT_TRUE(FileContents(folder.Path() / SavedName("1002")) == Content("1002"));

  const auto atService = service.DownloadRequests();
  ASSERT_FALSE(atService.empty());
  // The 302 shows that the file really came by way of the redirect and not from the service
  // itself.
  EXPECT_EQ(atService.back().status, 302);
  EXPECT_EQ(WithoutLastSemicolon(atService.back().cookie),
            "PHPSESSID=" + service.SolvedSession("1002"));
  const auto atStorage = storage.Requests();
  ASSERT_FALSE(atStorage.empty());
  EXPECT_EQ(atStorage.back().status, 200);
  // Looks at every request that reached the storage host and not just the last, since one cookie
  // in any of them is enough to fail.
  for (const demo::DownloadRequest& request : atStorage) EXPECT_EQ(request.cookie, "") << command;
  // Nothing but the file and the log is left behind: no cookie file.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 2);
}

INSTANTIATE_TEST_SUITE_P(Programs, RedirectedCommandTest,
                         ::testing::Values(ShellProgram::curl, ShellProgram::wget,
                                           ShellProgram::aria2c),
                         [](const auto& info) {
                           // The parameter is an enum here, so the words are spelled out; left
                           // alone, the tests would be numbered.
                           return std::string(info.param == ShellProgram::curl   ? "curl"
                                              : info.param == ShellProgram::wget ? "wget"
                                                                                 : "aria2c");
                         });

}  // namespace
}  // namespace tessaly
