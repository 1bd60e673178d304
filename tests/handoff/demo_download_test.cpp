// The demo service's files: served only to the session that solved the
// file's captcha, from a page on the service, with ranges and a name.
#include <gtest/gtest.h>

#include <cctype>


#include "tests/handoff/demo_retrieval.h"
#include "text/text_ops.h"
#include "web/timed_request.h"

namespace tessaly {
namespace {

struct Answer {
  int status = 0;
  std::string headers;
  std::string body;
  // The value of the header line `name` (any letter case); empty without one.
  std::string Header(const std::string& name) const {
    const auto lower = [](std::string text) {
      for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return text;
    };
    const std::string start = "\r\n" + lower(name) + ": ";
    const std::size_t at = lower(headers).find(start);
    if (at == std::string::npos) return {};
    const std::size_t from = at + start.size();
    const std::size_t end = headers.find("\r\n", from);
    return end == std::string::npos ? std::string() : headers.substr(from, end - from);
  }
};

Answer Get(const std::string& address, TimedRequestOptions options = {}) {
  Text where(address);
  Text headers;
  ExchangeOutcome outcome;
  options.responseHeaders = &headers;
  options.outcome = &outcome;
  options.timeoutSeconds = 20;
  const Bytes body = TimedRequest(where, options);
  Answer answer{0, headers.str(), body.str()};
  if (headers.view().substr(0, 5) == "HTTP/") answer.status = std::stoi(headers.str().substr(9, 3));
  return answer;
}

class DemoDownloadTest : public testing::DemoRetrieval {
 protected:
  std::string Plain(const std::string& fileId) {
    return demo::PlainAddress("http://" + service.Host(), File(fileId));
  }
  std::string SessionCookie(const std::string& fileId) {
    return "PHPSESSID=" + service.SolvedSession(fileId);
  }
};

TEST_F(DemoDownloadTest, ToolsOwnRequestReachesTheFileByItsChineseName) {
  Resolve("1001");
  // The address as the tool holds it: the UTF-8 name percent-encoded, plain ASCII.
  const Text plain = state.Get(Field::plainAddress);
  EXPECT_TRUE(std::string(plain.view()).ends_with("/%E5%B9%B4%E5%BA%A6%E6%8A%A5%E5%91%8A.pdf"));
  // The cookie store carries the session from the steps; the default Referer
  // is the address itself, on the service.
  const Answer answer = Get(plain.str());
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body.size(), File("1001").size);
  EXPECT_TRUE(answer.body == Content("1001"));
  EXPECT_EQ(answer.Header("Content-Length"), std::to_string(File("1001").size));
  EXPECT_EQ(answer.Header("Content-Disposition"),
            "attachment; filename=\"____.pdf\"; "
            "filename*=UTF-8''%E5%B9%B4%E5%BA%A6%E6%8A%A5%E5%91%8A.pdf");
}

TEST_F(DemoDownloadTest, RefusesWithoutTheSolvingSessionOrAReferrerOnTheService) {
  Resolve("1004");
  ClearCookieStore();  // a session of its own for the next file
  Resolve("1002");
  ASSERT_NE(service.SolvedSession("1002"), service.SolvedSession("1004"));
  const std::string plain = Plain("1002");
  struct Case {
    const char* name;
    std::string cookies;
    std::string headers;
    int status;
  };
  const std::vector<Case> cases = {
      {"solving session, own Referer", SessionCookie("1002"), "", 200},
      {"solving session, page Referer", SessionCookie("1002"), "Referer: " + pageUrl.str() + "\r\n",
       200},
      {"no cookie at all", "", "RefererNo", 403},
      {"a session that never solved", "PHPSESSID=0000000000000000", "", 403},
      {"a session that solved another file", SessionCookie("1004"), "", 403},
      {"foreign Referer", SessionCookie("1002"), "Referer: http://evil.localhost/file/1002\r\n",
       403},
      {"Referer on a look-alike host", SessionCookie("1002"),
       "Referer: http://" + service.Host() + ".evil.localhost/\r\n", 403},
      {"no Referer", SessionCookie("1002"), "RefererNo", 403},
  };
  for (const Case& c : cases) {
    // A cookie given to the request replaces the store's; "x=1" stands for none.
    const Answer answer = Get(plain, {.extraHeaders = Text(c.headers),
                                      .cookies = Text(c.cookies.empty() ? "x=1" : c.cookies)});
    EXPECT_EQ(answer.status, c.status) << c.name;
    EXPECT_EQ(answer.body == Content("1002"), c.status == 200) << c.name;
  }
}

TEST_F(DemoDownloadTest, AnswersRangesForResume) {
  Resolve("1002");
  const std::uint64_t size = File("1002").size;
  const std::string all = Content("1002");
  const std::string total = "/" + std::to_string(size);
  struct Case {
    std::string range;
    int status;
    std::string contentRange;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"bytes=0-9", 206, "bytes 0-9" + total, all.substr(0, 10)},
      {"bytes=500000-", 206, "bytes 500000-" + std::to_string(size - 1) + total,
       all.substr(500000)},
      {"bytes=-5", 206,
       "bytes " + std::to_string(size - 5) + "-" + std::to_string(size - 1) + total,
       all.substr(size - 5)},
      {"bytes=10-99999999", 206, "bytes 10-" + std::to_string(size - 1) + total, all.substr(10)},
      {"bytes=" + std::to_string(size) + "-", 416, "bytes */" + std::to_string(size), ""},
      {"bytes=99999999-", 416, "bytes */" + std::to_string(size), ""},
      {"bytes=-0", 416, "bytes */" + std::to_string(size), ""},
      {"bytes=20-10", 416, "", ""},
      {"bytes=abc", 416, "", ""},
  };
  for (const Case& c : cases) {
    const Answer answer = Get(Plain("1002"), {.extraHeaders = Text("Range: " + c.range + "\r\n")});
    EXPECT_EQ(answer.status, c.status) << c.range;
    if (!c.contentRange.empty()) {
      EXPECT_EQ(answer.Header("Content-Range"), c.contentRange) << c.range;
    }
    EXPECT_EQ(answer.body.size(), c.body.size()) << c.range;
    EXPECT_TRUE(answer.body == c.body) << c.range;
  }
}

TEST_F(DemoDownloadTest, OtherNamesOrKeysAreNotTheFile) {
  Resolve("1001");
  const std::string base = "http://" + service.Host() + "/download/1001/";
  for (const std::string& address :
       {base + "9f3c1a7e/other.pdf", base + "00000000/%E5%B9%B4%E5%BA%A6%E6%8A%A5%E5%91%8A.pdf",
        // the same name percent-encoded as GBK is another name
        base + "9f3c1a7e/%C4%EA%B6%C8%B1%A8%B8%E6.pdf"})
    EXPECT_EQ(Get(address).status, 404) << address;
}

TEST(DemoFiles, DescriptionStatesTheSizeServed) {
  const std::string stated = "文件大小：";
  for (const demo::DemoFile& file : demo::DemoFiles()) {
    const std::string description = file.description;
    const std::size_t at = description.find(stated);
    ASSERT_NE(at, std::string::npos) << file.id;
    const std::size_t number = at + stated.size();
    const std::size_t blank = description.find(' ', number);
    ASSERT_NE(blank, std::string::npos) << file.id;
    const std::string digits = description.substr(number, blank - number);
    ASSERT_FALSE(digits.empty()) << file.id;
    ASSERT_EQ(digits.find_first_not_of("0123456789."), std::string::npos) << file.id;
    const std::string unitWord = description.substr(blank + 1, 2);
    ASSERT_TRUE(unitWord == "KB" || unitWord == "MB") << file.id;
    const double unit = unitWord == "KB" ? 1024.0 : 1024.0 * 1024.0;
    const double shown = std::stod(digits) * unit;
    EXPECT_NEAR(static_cast<double>(file.size), shown, unit / 10) << file.id;
    EXPECT_TRUE(file.description.starts_with(file.name)) << file.id;
  }
}

TEST(DemoFiles, ContentIsTheSameEveryTimeAndDiffersBetweenFiles) {
  const demo::DemoFile& a = *demo::FindDemoFile("1001");
  const demo::DemoFile& b = *demo::FindDemoFile("1002");
  EXPECT_EQ(demo::FileContent(a, 1000, 64), demo::FileContent(a, 0, 2000).substr(1000, 64));
  EXPECT_NE(demo::FileContent(a, 0, 64), demo::FileContent(b, 0, 64));
  EXPECT_NE(demo::FileContent(a, 0, 64), demo::FileContent(a, 64, 64));
}

}  // namespace
}  // namespace tessaly
