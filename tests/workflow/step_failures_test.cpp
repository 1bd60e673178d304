// What a step tells the user when an exchange fails: one line that says what
// failed, and the wrong-captcha message only when the service really answered
// a page without an address.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "image/gd_api.h"
#include "tests/image/image_fixtures.h"
#include "tests/support/loopback_server.h"
#include "tests/support/recording_window.h"
#include "text/gbk_literal.h"
#include "text/text_ops.h"
#include "web/cookie_store.h"
#include "web/curl_api.h"
#include "workflow/control_names.h"
#include "workflow/retrieval_steps.h"

namespace tessaly {
namespace {

using testing::Connection;
using testing::RecordedRequest;
using testing::RecordingWindow;
using Responder = std::function<void(const RecordedRequest&, Connection&)>;

constexpr const char* kDescription = "文件 a.zip 大小：1 MB";
constexpr const char* kWrongCaptcha = "\r\n验证码输入错误\r\n重新点击 获取验证码";
#define PAGE_MISSING(why) "下载页面没有取到：" why "\r\n请检查页面地址，再点击 获取验证码"

// One answer serves both the page request and the confirmation form. It holds no download address,
// which is enough for the outcome tests: they check how an exchange ended, not what was found in
// it.
void Page(const RecordedRequest&, Connection& connection) {
  connection.Respond(200, std::string("<meta name=\"description\" content=\"") + kDescription +
                              "\" /><input hash_key\" value=\"k\"/>");
}
// A real PNG of 100 by 36 pixels, drawn when the request arrives, so the step has something it can
// show.
void Picture(const RecordedRequest&, Connection& connection) {
  connection.Respond(200, testing::DrawImage(testing::FixtureFormat::Png, 100, 36).view());
}
// The error answers carry a complete body, so only the status can make the exchange count as
// failed.
void Status503(const RecordedRequest&, Connection& connection) {
  connection.Respond(503, "<html>busy</html>");
}
void Status404(const RecordedRequest&, Connection& connection) {
  connection.Respond(404, "<html>gone</html>");
}
// Announces 5000 bytes and sends 20. The header has arrived by then, which is why the outcome rows
// expect status 200 together with cutOff.
void CutBody(const RecordedRequest&, Connection& connection) {
  connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n<html>only the start");
}
// A complete 200 answer of plain HTML. As the page it leads to the wrong-captcha message; as the
// captcha it is an answer that is no picture.
void NoAddress(const RecordedRequest&, Connection& connection) {
  connection.Respond(200, "<html>the captcha was wrong</html>");
}

// One row: how the loopback service behaves and what the window must show afterwards. The address
// step's test does not read pictureShown.
struct StepCase {
  const char* name;
  Responder page;       // also answers the confirmation form
  Responder captcha;    // nullptr: nothing listens on the service's port at all
  const char* caption;  // UTF-8, the information label's last caption
  bool pictureShown;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in messages instead
// of a dump of its bytes.
void PrintTo(const StepCase& row, std::ostream* out) { *out << row.name; }

// GoogleTest builds a new fixture for each row, so the server, state and window start fresh every
// time.
class StepFailureTest : public ::testing::TestWithParam<StepCase> {
 protected:
  void SetUp() override { ClearCookieStore(); }

  // An empty captcha handler moves the whole service to a refused port, so the page request fails
  // as well as the captcha request.
  Settings SettingsForCase() {
    // Port 1 on loopback: nothing listens, the connection is refused.
    if (GetParam().captcha == nullptr) return {.serviceHost = Text("127.0.0.1:1")};
    return {.serviceHost = Text("127.0.0.1:" + std::to_string(server.Port()))};
  }

  // Routes by the start of the target, so a query string after the captcha path still matches.
  // Every other target, the confirmation form included, goes to the page handler.
  testing::LoopbackServer server{[this](const RecordedRequest& request, Connection& connection) {
    if (request.target.rfind("/randcodeV2.php", 0) == 0) {
      // Calling an empty std::function would throw. A row without a captcha handler never gets
      // here, because its settings point away from this server.
      GetParam().captcha(request, connection);
    } else {
      GetParam().page(request, connection);
    }
  }};
  RetrievalState state;
  RecordingWindow window;
};

// A fixture type of its own gives this step its own table; sharing one type would run every row
// through both steps' tests.
class CaptchaStepFailureTest : public StepFailureTest {};

TEST_P(CaptchaStepFailureTest, SaysWhatFailed) {
  const Settings settings = SettingsForCase();
  // The step reads the page address from the window, so it must be typed first. Using serviceHost
  // here makes a refused port affect the page and the captcha alike.
  window.Type(controls::kPageAddressBox,
              ConcatText("http://", settings.serviceHost, Text("/file/1")));
  FetchCaptcha(state, window, settings);
  EXPECT_EQ(window.Last(controls::kInfoLabel), GbkLiteral(GetParam().caption));
  // Checked apart from the caption because the two exchanges fail independently: with
  // pageStatus503 the label reports the failure and the picture is still shown.
  EXPECT_EQ(!window.Last(controls::kCaptchaPicture).empty(), GetParam().pictureShown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptchaStepFailureTest,
    ::testing::Values(
        StepCase{"allAnswered", Page, Picture, kDescription, true},
        StepCase{"nothingListens", Page, nullptr, PAGE_MISSING("无法连接到服务器"), false},
        StepCase{"pageStatus503", Status503, Picture, PAGE_MISSING("服务器返回 HTTP 状态 503"),
                 true},
        StepCase{"pageCutOff", CutBody, Picture, PAGE_MISSING("服务器的回应中途断开，没有收全"),
                 true},
        StepCase{"pageWithoutHashKey", NoAddress, Picture,
                 PAGE_MISSING("这一页里没有文件的信息，文件可能已经不在了"), true},
        StepCase{"captchaStatus404", Page, Status404,
                 "文件 a.zip 大小：1 MB\r\n验证码图片：服务器返回 HTTP 状态 404", false},
        StepCase{"captchaCutOff", Page, CutBody,
                 "文件 a.zip 大小：1 MB\r\n验证码图片：服务器的回应中途断开，没有收全", false},
        // An answer that is no picture is no network failure: no line for it.
        StepCase{"captchaIsNoPicture", Page, NoAddress, kDescription, false}),
    [](const auto& info) { return info.param.name; });

class AddressStepFailureTest : public StepFailureTest {};

// Neither FetchCaptcha nor any typing comes first, so the caption can stem only from this step's
// own work on a fresh state.
TEST_P(AddressStepFailureTest, WrongCaptchaOnlyWhenTheServiceAnswered) {
  FetchAddresses(state, window, SettingsForCase());
  EXPECT_EQ(window.Last(controls::kInfoLabel), GbkLiteral(GetParam().caption));
  EXPECT_TRUE(window.Last(controls::kPlainBox).empty());
}

// Only the complete 200 answer may blame the captcha. Picture fills the captcha column so that
// SettingsForCase picks the server's port; nullptr picks the refused one.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddressStepFailureTest,
    ::testing::Values(StepCase{"answeredWithoutAddress", NoAddress, Picture, kWrongCaptcha, false},
                      StepCase{"nothingListens", NoAddress, nullptr, "无法连接到服务器", false},
                      StepCase{"status503", Status503, Picture, "服务器返回 HTTP 状态 503", false},
                      StepCase{"cutOff", CutBody, Picture, "服务器的回应中途断开，没有收全",
                               false}),
    [](const auto& info) { return info.param.name; });

// Announces 40,000,000 bytes but sends 6. The rows expect tooLarge and not cutOff, so the
// announced length has to be judged before the missing bytes are noticed.
void TooLarge(const RecordedRequest&, Connection& connection) {
  connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 40000000\r\n\r\n<html>");
}

// The outcome of each exchange is kept as a value for the command line, which
// says what failed in its own words and never reads the lines above.
struct RecordCase {
  const char* name;
  Responder page;     // the download page
  Responder captcha;  // nullptr: nothing listens on the service's port at all
  Responder confirm;  // the confirmation form
  ExchangeOutcome pageOutcome;
  ExchangeOutcome captchaOutcome;
  std::optional<ExchangeOutcome> confirmation;  // none: a page that did not come is not confirmed
};

void PrintTo(const RecordCase& row, std::ostream* out) { *out << row.name; }

::testing::AssertionResult Same(const std::optional<ExchangeOutcome>& got,
                                const std::optional<ExchangeOutcome>& expected) {
  if (!expected)
    return got ? ::testing::AssertionFailure() << "an outcome recorded" : ::testing::AssertionSuccess();
  if (!got) return ::testing::AssertionFailure() << "no outcome recorded";
  if (got->end != expected->end || got->status != expected->status)
    return ::testing::AssertionFailure()
           << "end " << static_cast<int>(got->end) << " status " << got->status << ", expected end "
           << static_cast<int>(expected->end) << " status " << expected->status;
  return ::testing::AssertionSuccess();
}

class OutcomeRecordTest : public ::testing::TestWithParam<RecordCase> {
 protected:
  void SetUp() override { ClearCookieStore(); }

  testing::LoopbackServer server{[](const RecordedRequest& request, Connection& connection) {
    if (request.target.rfind("/randcodeV2.php", 0) == 0) {
      GetParam().captcha(request, connection);
    } else if (request.method == "POST") {
      GetParam().confirm(request, connection);
    } else {
      GetParam().page(request, connection);
    }
  }};
  RetrievalState state;
  RecordingWindow window;
};

TEST_P(OutcomeRecordTest, EachExchangeIsRecorded) {
  const Settings settings{.serviceHost = Text(GetParam().captcha == nullptr
                                                  ? "127.0.0.1:1"
                                                  : "127.0.0.1:" + std::to_string(server.Port()))};
  window.Type(controls::kPageAddressBox,
              ConcatText("http://", settings.serviceHost, Text("/file/1")));
  EXPECT_FALSE(state.Report().page);
  FetchCaptcha(state, window, settings);
  EXPECT_TRUE(Same(state.Report().page, GetParam().pageOutcome));
  EXPECT_TRUE(Same(state.Report().captcha, GetParam().captchaOutcome));
  EXPECT_FALSE(state.Report().confirmation);
  window.Type(controls::kCaptchaBox, Text("abcd"));
  FetchAddresses(state, window, settings);
  EXPECT_TRUE(Same(state.Report().confirmation, GetParam().confirmation));
  if (!GetParam().confirmation) {
    for (const RecordedRequest& request : server.Requests()) EXPECT_NE(request.method, "POST");
    EXPECT_EQ(TextLeft(window.Last(controls::kInfoLabel), 18), GbkLiteral("下载页面没有取到："));
  }
}

constexpr ExchangeOutcome kAnswered{ExchangeEnd::answered, 200};

INSTANTIATE_TEST_SUITE_P(
    Cases, OutcomeRecordTest,
    ::testing::Values(
        RecordCase{"allAnswered", Page, Picture, Page, kAnswered, kAnswered, kAnswered},
        RecordCase{"nothingListens",
                   Page,
                   nullptr,
                   Page,
                   {ExchangeEnd::couldNotConnect, 0},
                   {ExchangeEnd::couldNotConnect, 0},
                   std::nullopt},
        RecordCase{
            "pageStatus503", Status503, Picture, Page, {ExchangeEnd::httpError, 503}, kAnswered,
            std::nullopt},
        RecordCase{"pageWithoutHashKey", NoAddress, Picture, Page, kAnswered, kAnswered,
                   std::nullopt},
        RecordCase{"confirmStatus503", Page, Picture, Status503, kAnswered, kAnswered,
                   ExchangeOutcome{ExchangeEnd::httpError, 503}},
        RecordCase{"captchaStatus404", Page, Status404, Page, kAnswered,
                   {ExchangeEnd::httpError, 404}, kAnswered},
        RecordCase{"pageCutOff", CutBody, CutBody, Page, {ExchangeEnd::cutOff, 200},
                   {ExchangeEnd::cutOff, 200}, std::nullopt},
        RecordCase{"confirmCutOff", Page, Picture, CutBody, kAnswered, kAnswered,
                   ExchangeOutcome{ExchangeEnd::cutOff, 200}},
        RecordCase{"confirmTooLarge", Page, Picture, TooLarge, kAnswered, kAnswered,
                   ExchangeOutcome{ExchangeEnd::tooLarge, 200}}),
    [](const auto& info) { return info.param.name; });

// A library that cannot be loaded is said in one line, and nothing crashes.
class MissingLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearCookieStore(); }
  // The replacements outlast the fixture, so both libraries are restored after each test, even a
  // failed one; later tests would otherwise run without them.
  void TearDown() override {
    RestoreCurl();
    RestoreGd();
  }
  // Answers everything properly, so a failure line can come only from the missing library.
  testing::LoopbackServer server{[](const RecordedRequest& request, Connection& connection) {
    if (request.target.rfind("/randcodeV2.php", 0) == 0) {
      Picture(request, connection);
    } else {
      Page(request, connection);
    }
  }};
  // Must stay below server: members are initialised in declaration order, and the port is read
  // here.
  Settings settings{.serviceHost = Text("127.0.0.1:" + std::to_string(server.Port()))};
  RetrievalState state;
  RecordingWindow window;
};

TEST_F(MissingLibraryTest, NoHttpLibrary) {
  ReplaceCurlForTesting(nullptr);
  window.Type(controls::kPageAddressBox, Text(server.Url("/file/1")));
  FetchCaptcha(state, window, settings);
  EXPECT_EQ(window.Last(controls::kInfoLabel),
            GbkLiteral(PAGE_MISSING("无法加载 libcurl (libcurl.so.4)，不能联网")));
  EXPECT_TRUE(window.Last(controls::kCaptchaPicture).empty());
  FetchAddresses(state, window, settings);
  EXPECT_EQ(window.Last(controls::kInfoLabel),
            GbkLiteral(PAGE_MISSING("无法加载 libcurl (libcurl.so.4)，不能联网")));
  EXPECT_TRUE(server.Requests().empty());
}

// Both exchanges can succeed here and only the drawing fails, so the description stays and the
// library line follows without the prefix used for captcha network failures.
TEST_F(MissingLibraryTest, NoImageLibrary) {
  HideGdForTesting();
  window.Type(controls::kPageAddressBox, Text(server.Url("/file/1")));
  FetchCaptcha(state, window, settings);
  EXPECT_EQ(window.Last(controls::kInfoLabel),
            ConcatText(GbkLiteral(kDescription), "\r\n",
                       GbkLiteral("无法加载 libgd (libgd.so.3)，不能显示验证码")));
  EXPECT_TRUE(window.Last(controls::kCaptchaPicture).empty());
}

}  // namespace
}  // namespace tessaly
