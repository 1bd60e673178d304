// The demo service as parallel jobs meet it: several captchas at once in one
// session, one per file, and answers that come late.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <mutex>

#include "demo/demo_files.h"
#include "demo/demo_service.h"

namespace tessaly::cli::testing {
namespace {

class DemoSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service.SetCaptchaObserver([this](const demo::IssuedCaptcha& captcha) {
      std::lock_guard lock(mutex);
      codes.push_back(captcha.code);
      sessions.push_back(captcha.session);
    });
    ASSERT_TRUE(service.Start());
    client = std::make_unique<httplib::Client>("127.0.0.1", service.Port());
  }

  // A new session: the cookie the download page sets.
  std::string NewSession(const std::string& fileId) {
    const auto page = client->Get(("/file/" + fileId).c_str());
    EXPECT_TRUE(page && page->has_header("Set-Cookie"));
    if (!page) return {};
    const std::string line = page->get_header_value("Set-Cookie");
    return line.substr(0, line.find(';'));
  }
  // The code of a new captcha for the file in the session.
  std::string Captcha(const std::string& cookie, const std::string& fileId) {
    const auto picture =
        client->Get(("/randcodeV2.php?fid=" + fileId).c_str(), {{"Cookie", cookie}});
    EXPECT_TRUE(picture && picture->status == 200);
    std::lock_guard lock(mutex);
    EXPECT_EQ("PHPSESSID=" + sessions.back(), cookie);
    return codes.back();
  }
  bool Accepted(const std::string& cookie, const std::string& fileId, const std::string& code) {
    const demo::DemoFile& file = *demo::FindDemoFile(fileId);
    const auto result =
        client->Post("/guest_loginV2.php", {{"Cookie", cookie}},
                     "file_id=" + fileId + "&hash_key=" + file.hashKey + "&randcode=" + code,
                     "application/x-www-form-urlencoded");
    const std::string plain = demo::PlainAddress("http://" + service.Host(), file);
    return result && result->body.find(demo::Base64(plain)) != std::string::npos;
  }

  // What the service's threads write goes first, so it outlives them: the
  // service, declared last, stops before these are destroyed.
  std::mutex mutex;
  std::vector<std::string> codes;
  std::vector<std::string> sessions;
  demo::DemoService service;
  std::unique_ptr<httplib::Client> client;
};

TEST_F(DemoSessionTest, EachFileOfASessionKeepsItsOwnCaptcha) {
  const std::string session = NewSession("1001");
  // Drawn one after the other, answered in the other order, as parallel jobs do.
  const std::string first = Captcha(session, "1001");
  const std::string second = Captcha(session, "1002");
  const std::string numbered = Captcha(session, "2042");
  EXPECT_TRUE(Accepted(session, "1002", second));
  EXPECT_TRUE(Accepted(session, "2042", numbered));
  EXPECT_TRUE(Accepted(session, "1001", first));
  EXPECT_EQ(service.SolvedSession("1001"), session.substr(session.find('=') + 1));
}

TEST_F(DemoSessionTest, ForOneFileOnlyTheLastCaptchaCountsAndOnlyInItsSession) {
  const std::string session = NewSession("1003");
  const std::string other = NewSession("1003");
  ASSERT_NE(session, other);
  const std::string older = Captcha(session, "1003");
  std::string newer = Captcha(session, "1003");
  while (newer == older) newer = Captcha(session, "1003");  // four random letters may repeat
  EXPECT_FALSE(Accepted(session, "1003", older));
  EXPECT_FALSE(Accepted(other, "1003", newer));
  EXPECT_FALSE(Accepted(session, "1004", newer)) << "a code is for its own file";
  EXPECT_TRUE(Accepted(session, "1003", newer));
}

TEST_F(DemoSessionTest, AnswerDelayHoldsBackEveryAnswer) {
  constexpr auto kDelay = std::chrono::milliseconds(150);
  service.SetAnswerDelay(kDelay);
  for (const std::string path : {"/", "/file/1001", "/randcodeV2.php?fid=1001"}) {
    const auto start = std::chrono::steady_clock::now();
    const auto answer = client->Get(path.c_str());
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 200) << path;
    EXPECT_GE(std::chrono::steady_clock::now() - start, kDelay) << path;
  }
}

}  // namespace
}  // namespace tessaly::cli::testing
