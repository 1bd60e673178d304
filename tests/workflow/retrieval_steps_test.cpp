#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "demo/demo_files.h"
#include "demo/demo_service.h"
#include "tests/support/loopback_server.h"
#include "tests/support/recording_window.h"
#include "text/gbk_literal.h"
#include "text/text_ops.h"
#include "web/cookie_store.h"
#include "web/thread.h"
#include "workflow/control_names.h"
#include "workflow/result_page.h"
#include "workflow/retrieval_steps.h"

namespace tessaly {
namespace {

using testing::Access;
using testing::RecordingWindow;

std::vector<std::string> Sequence(const std::vector<Access>& accesses) {
  std::vector<std::string> out;
  for (const Access& access : accesses) out.push_back(access.kind + " " + access.control);
  return out;
}

class RetrievalStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.Start());
    setenv("TESSALY_SERVICE_HOST", service.Host().c_str(), 1);
    ClearCookieStore();
  }
  void TearDown() override { unsetenv("TESSALY_SERVICE_HOST"); }

  void RunCaptchaStep(const std::string& typedAddress) {
    window.Type(controls::kPageAddressBox, Text(typedAddress));
    FetchCaptcha(state, window);
  }

  demo::DemoService service;
  RetrievalState state;
  RecordingWindow window;
};

TEST_F(RetrievalStepsTest, CaptchaStepAccessesWindowInOrder) {
  RunCaptchaStep("http://" + service.Host() + "/file/1001");
  EXPECT_EQ(Sequence(window.Accesses()),
            (std::vector<std::string>{"read 编辑框_文件下载页面地址", "caption 标签_文件信息显示",
                                      "picture 图片框1"}));
  EXPECT_EQ(window.Last(controls::kInfoLabel), GbkLiteral(demo::FindDemoFile("1001")->description));
  const Text picture = window.Last(controls::kCaptchaPicture);
  EXPECT_EQ(TextLeft(picture, 2), Text("\xFF\xD8"));  // the PNG captcha arrives as JPEG
  EXPECT_EQ(state.Get(Field::fileId), "1001");
  EXPECT_EQ(state.Get(Field::hashKey), Text(demo::FindDemoFile("1001")->hashKey));
}

TEST_F(RetrievalStepsTest, TypedAddressIsTrimmedAndGetsScheme) {
  RunCaptchaStep("  " + service.Host() + "/file/1002  ");
  EXPECT_EQ(state.Get(Field::pageUrl), Text("http://" + service.Host() + "/file/1002"));
  EXPECT_EQ(state.Get(Field::fileId), "1002");
  EXPECT_EQ(window.Last(controls::kInfoLabel), GbkLiteral(demo::FindDemoFile("1002")->description));
}

TEST_F(RetrievalStepsTest, PageWithoutDescriptionClearsLabel) {
  RunCaptchaStep("http://" + service.Host() + "/file/9999");
  const auto accesses = window.Accesses();
  ASSERT_EQ(accesses.size(), 3u);
  EXPECT_EQ(accesses[1].kind, "caption");
  EXPECT_TRUE(accesses[1].value.empty());
  EXPECT_TRUE(state.Get(Field::hashKey).empty());
  EXPECT_EQ(accesses[2].kind, "picture");  // the captcha is fetched all the same
}

TEST_F(RetrievalStepsTest, BlankAddressStillFetchesCaptchaWithEmptyId) {
  RunCaptchaStep("   ");
  EXPECT_EQ(window.Last(controls::kInfoLabel), "");
  EXPECT_EQ(state.Get(Field::fileId), "");
  EXPECT_EQ(Sequence(window.Accesses()).back(), "picture 图片框1");
}

TEST_F(RetrievalStepsTest, WrongCaptchaShowsMessageAndClearsBoxes) {
  RunCaptchaStep("http://" + service.Host() + "/file/1001");
  window.Type(controls::kCaptchaBox, "WRONG");
  FetchAddresses(state, window);
  const auto all = window.Accesses();
  const std::vector<Access> addressStep(all.begin() + 3, all.end());
  EXPECT_EQ(Sequence(addressStep),
            (std::vector<std::string>{"read 编辑框_验证码", "caption 标签_文件信息显示",
                                      "text 编辑框_普通下载地址", "text 编辑框_迅雷下载地址",
                                      "text 编辑框_快车下载地址"}));
  EXPECT_EQ(Text(addressStep[1].value.view()), WrongCaptchaMessage());
  for (std::size_t i = 2; i < 5; ++i) EXPECT_TRUE(addressStep[i].value.empty());
  EXPECT_EQ(state.Get(Field::pageUrl), Text("http://" + service.Host() + "/guest_loginV2.php"));
}

TEST_F(RetrievalStepsTest, RightCaptchaFillsAllThreeAddresses) {
  // The service ties its captcha to the session cookie set with the page, so
  // this passes only when the cookie travels from page to captcha to form.
  RunCaptchaStep("http://" + service.Host() + "/file/1003");
  const std::string code = service.LastCaptchaCode();
  window.Type(controls::kCaptchaBox, Text(" " + code.substr(0, 2) + " " + code.substr(2) + " "));
  FetchAddresses(state, window);

  const demo::DemoFile& file = *demo::FindDemoFile("1003");
  const std::string plain = demo::PlainAddress("http://" + service.Host(), file);
  EXPECT_EQ(window.Last(controls::kPlainBox), Text(plain));
  EXPECT_EQ(window.Last(controls::kThunderBox), Text(demo::ThunderAddress(plain)));
  EXPECT_EQ(window.Last(controls::kFlashgetBox), Text(demo::FlashgetAddress(plain, file)));
  EXPECT_EQ(state.Get(Field::plainAddress), Text(plain));
  EXPECT_EQ(state.Get(Field::confirmBody),
            Text("file_id=1003&hash_key=" + file.hashKey + "&randcode=" + code +
                 "&Comfirm.x=185&Comfirm.y=21"));
  // No message: the label keeps the description.
  EXPECT_EQ(window.Last(controls::kInfoLabel), GbkLiteral(file.description));
}

TEST_F(RetrievalStepsTest, OverlappingStepsLeaveWholeValues) {
  // Steps overlap when the user clicks faster than the service answers; each
  // field must end up holding one whole value that some step wrote.
  window.Type(controls::kPageAddressBox, Text("http://" + service.Host() + "/file/1002"));
  window.Type(controls::kCaptchaBox, "ABCD");
  auto shared = std::shared_ptr<RetrievalState>(&state, [](RetrievalState*) {});
  for (int i = 0; i < 10; ++i) {
    StartThread([shared, this] { FetchCaptcha(*shared, window); });
    StartThread([shared, this] { FetchAddresses(*shared, window); });
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (RunningThreads() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(RunningThreads(), 0);
  EXPECT_EQ(state.Get(Field::fileId), "1002");
  const Text pageUrl = state.Get(Field::pageUrl);
  EXPECT_TRUE(pageUrl == Text("http://" + service.Host() + "/file/1002") ||
              pageUrl == Text("http://" + service.Host() + "/guest_loginV2.php"));
  const Text hashKey = state.Get(Field::hashKey);
  EXPECT_TRUE(hashKey.empty() || hashKey == Text(demo::FindDemoFile("1002")->hashKey));
}

// A service whose result page carries a plain address of a chosen length.
class ShortAddressTest : public ::testing::TestWithParam<std::pair<const char*, bool>> {};

TEST_P(ShortAddressTest, FiveBytesAreRejectedSixAccepted) {
  const std::string encoded = GetParam().first;
  testing::LoopbackServer server([&](const testing::RecordedRequest&,
                                     testing::Connection& connection) {
    connection.Respond(200, "<a class=\"local\" href=\"" + encoded + "\" id=\"local_free\">x</a>");
  });
  setenv("TESSALY_SERVICE_HOST", ("127.0.0.1:" + std::to_string(server.Port())).c_str(), 1);
  RetrievalState state;
  RecordingWindow window;
  FetchAddresses(state, window);
  unsetenv("TESSALY_SERVICE_HOST");
  const bool rejected = GetParam().second;
  EXPECT_EQ(window.Last(controls::kInfoLabel) == WrongCaptchaMessage(), rejected);
  EXPECT_EQ(window.Last(controls::kPlainBox), rejected ? Text("abcde") : Text("abcdef"));
}

INSTANTIATE_TEST_SUITE_P(Lengths, ShortAddressTest,
                         ::testing::Values(std::make_pair("YWJjZGU=", true),
                                           std::make_pair("YWJjZGVm", false)));

}  // namespace
}  // namespace tessaly
