// The settings file's reader, on what QSettings writes and on what a careless
// editor or a hostile program could leave in the file.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "config/ini_reader.h"
#include "config/stored_settings.h"
#include "tests/support/temporary_folder.h"

namespace tessaly {
namespace {

struct IniCase {
  const char* name;
  std::string text;
  std::map<std::string, std::string> values;
};

void PrintTo(const IniCase& row, std::ostream* out) { *out << row.name; }

class IniReading : public ::testing::TestWithParam<IniCase> {};

TEST_P(IniReading, GivesTheValuesQSettingsWouldRead) {
  EXPECT_EQ(ReadIni(GetParam().text), GetParam().values);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, IniReading,
    ::testing::Values(IniCase{"GroupsAndGeneral",
                              "[General]\nplain=1\n[aria2]\nrpc=http://h:1/jsonrpc\n",
                              {{"plain", "1"}, {"aria2/rpc", "http://h:1/jsonrpc"}}},
                      IniCase{"CrLfBlanksAndComments",
                              "; note\r\n# note\r\n[aria2]\r\n  rpc = x y \r\n\r\n",
                              {{"aria2/rpc", "x y"}}},
                      IniCase{"QuotedSeparators", "[a]\nk=\"a;b,c=d\"\n", {{"a/k", "a;b,c=d"}}},
                      IniCase{"QuotedBlanksAtEnds", "[a]\nk=\" x \"\n", {{"a/k", " x "}}},
                      IniCase{
                          "Escapes", "[a]\nk=\\\"q\\\" \\\\ \\t\\n\n", {{"a/k", "\"q\" \\ \t\n"}}},
                      IniCase{"HexEscapeUtf16Unit",
                              "[a]\nk=\\x1\\x31\\x4e2d\n",
                              {{"a/k",
                                "\x01"
                                "1中"}}},
                      IniCase{"Utf8AsWritten", "[a]\nk=/下载\n", {{"a/k", "/下载"}}},
                      IniCase{"DoubledAt", "[a]\nk=@@x\n", {{"a/k", "@x"}}},
                      IniCase{"FirstOfTwiceKept", "[a]\nk=1\nk=2\n", {{"a/k", "1"}}},
                      // Forms no setting takes are left out, the rest of the file still read.
                      IniCase{"ListLeftOut", "[a]\nk=1,2\nj=3\n", {{"a/j", "3"}}},
                      IniCase{"QtTypeLeftOut", "[a]\nk=@ByteArray(x)\nj=@Variant(y)\n", {}},
                      IniCase{"OpenQuoteLeftOut", "[a]\nk=\"open\n", {}},
                      IniCase{"NulEscapeLeftOut", "[a]\nk=a\\0b\n", {}},
                      IniCase{"LoneSurrogateLeftOut", "[a]\nk=\\xd800\n", {}},
                      IniCase{"OverlongHexLeftOut", "[a]\nk=\\x123456\n", {}},
                      IniCase{"UnknownEscapeLeftOut", "[a]\nk=\\q\n", {}},
                      IniCase{"TrailingBackslashLeftOut", "[a]\nk=x\\\n", {}},
                      IniCase{"NotUtf8LeftOut", "[a]\nk=\xff\xfe\n", {}},
                      IniCase{"NoEqualsOrNoKeyIgnored", "[a]\njunk\n=v\n", {}},
                      IniCase{"UnclosedGroupIsNone", "[a\nk=v\n", {{"k", "v"}}}));

TEST(StoredSettings, TakesOnlyValuesOfTheirKindAndNeverASecret) {
  const StoredSettings read = StoredSettingsFromText(
      "[aria2]\nrpc=http://h:1/jsonrpc\nsecret=s3cret\nsendAsResolved=yes\nhasSecret=true\n"
      "[window]\nwatchClipboard=false\n");
  EXPECT_EQ(read.aria2Rpc, "http://h:1/jsonrpc");
  EXPECT_FALSE(read.sendAsResolved.has_value());  // not true/false
  EXPECT_EQ(read.watchClipboard, false);
  EXPECT_TRUE(read.aria2HasSecret);
  EXPECT_FALSE(read.aria2Secret.has_value());  // a secret in the file is not read
}

TEST(StoredSettings, AMissingOrOversizedFileGivesNothing) {
  const testing::TemporaryFolder folder;
  EXPECT_FALSE(ReadStoredSettings((folder.Path() / "none.conf").string()).aria2Rpc);
  EXPECT_FALSE(ReadStoredSettings("").aria2Rpc);
  const auto big = folder.Path() / "big.conf";
  {
    std::ofstream out(big);
    out << "[aria2]\nrpc=http://h:1/jsonrpc\n" << std::string(kLongestIniFile, ';');
  }
  EXPECT_FALSE(ReadStoredSettings(big.string()).aria2Rpc);
  EXPECT_FALSE(ReadStoredSettings(folder.Path().string()).aria2Rpc);  // a folder
}

TEST(StoredSettings, FileLivesUnderTheConfigHome) {
  const char* before = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = before != nullptr ? before : "";
  const char* home = std::getenv("HOME");
  const std::string savedHome = home != nullptr ? home : "";
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(SettingsFilePath(), "/cfg/tessaly/tessaly.conf");
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(SettingsFilePath(), "/home/u/.config/tessaly/tessaly.conf");
  setenv("HOME", savedHome.c_str(), 1);
  if (before != nullptr)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace tessaly
