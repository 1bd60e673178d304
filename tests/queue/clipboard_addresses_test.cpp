#include "queue/clipboard_addresses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/queue/picker_cases.h"

namespace tessaly {
namespace {

struct ClipboardCase {
  const char* name;
  std::string text;
  std::vector<std::string> taken;  // in order
};

// The service at pan.example.com:8080, a forum elsewhere.
std::vector<ClipboardCase> ClipboardCases() {
  const std::string service = "http://pan.example.com:8080";
  const std::string link = testing::kThunderLink;
  return {
      {"ALinkAlone", link, {link}},
      {"APageOfTheServiceInProse",
       "第一卷：" + service + "/file/1001 提取码见下",
       {service + "/file/1001"}},
      {"HostCaseAndNoScheme", "PAN.Example.com:8080/file/7", {"PAN.Example.com:8080/file/7"}},
      {"SeveralInOrder",
       service + "/file/2\n" + link + "\nhttp://bbs.example.com/file/3 " + service + "/file/1",
       {service + "/file/2", link, service + "/file/1"}},
      {"AnotherHostsPage", "http://bbs.example.com/file/1001", {}},
      {"TheServiceOnAnotherPort", "http://pan.example.com/file/1001", {}},
      {"TheServiceWithoutAFile", service + "/ " + service + "/file/", {}},
      {"UserInfoNamingTheService",
       "http://pan.example.com:8080@evil.example/file/1 "
       "http://u:p@pan.example.com:8080/file/2",
       {}},
      {"TheServiceInAnotherSitesQuery",
       "http://evil.example/go?to=http://pan.example.com:8080/file/1",
       {}},
      {"Prose", "没有地址，只有文字。", {}},
      {"AnAddressOfAnotherKind", "ftp://pan.example.com:8080/file/1 magnet:?xt=urn:btih:00", {}},
  };
}

TEST(ClipboardAddresses, TakesLinksAndTheServicesPagesOnly) {
  for (const ClipboardCase& c : ClipboardCases()) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> taken;
    for (const PickedAddress& address : ClipboardAddresses(c.text, Text("pan.example.com:8080")))
      taken.push_back(address.address);
    EXPECT_EQ(taken, c.taken);
  }
}

TEST(ClipboardAddresses, AHugeCopyIsNotRead) {
  std::string text = "http://pan.example.com/file/1 ";
  text.resize(kLongestWatchedText + 1, 'x');
  EXPECT_TRUE(ClipboardAddresses(text, Text("pan.example.com")).empty());
  text.resize(kLongestWatchedText);
  EXPECT_EQ(ClipboardAddresses(text, Text("pan.example.com")).size(), 1u);
}

}  // namespace
}  // namespace tessaly
