#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "demo/demo_files.h"
#include "demo/demo_service.h"
#include "tests/image/image_fixtures.h"
#include "tests/support/loopback_server.h"
#include "tests/support/recording_window.h"
#include "tests/support/time_scale.h"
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

// Reduces the accesses to "kind control" strings, so a whole step can be compared as one ordered
// list. The values are left out and have to be checked separately.
std::vector<std::string> Sequence(const std::vector<Access>& accesses) {
  std::vector<std::string> out;
  for (const Access& access : accesses) out.push_back(access.kind + " " + access.control);
  return out;
}

class RetrievalStepsTest : public ::testing::Test {
 protected:
  // The service is started before its host is copied into the settings. Cookies are cleared
  // because the store is not part of the fixture: a session left by an earlier test would
  // otherwise be sent to the new service.
  void SetUp() override {
    ASSERT_TRUE(service.Start());
    settings.serviceHost = Text(service.Host());
    ClearCookieStore();
  }

  // Runs the step on the test's own thread, so its window accesses are complete when this returns.
  void RunCaptchaStep(const std::string& typedAddress) {
    window.Type(controls::kPageAddressBox, Text(typedAddress));
    FetchCaptcha(state, window, settings);
  }

  demo::DemoService service;
  Settings settings;
  // Carries the file id and hash key from the captcha step to the address step, so a test that
  // runs both must use this one object.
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

TEST(RetrievalSteps, PageWithoutDescriptionClearsLabel) {
  testing::LoopbackServer server(
      [](const testing::RecordedRequest&, testing::Connection& connection) {
        connection.Respond(200, "<html><body><input hash_key\" value=\"k\"/></body></html>");
      });
  RetrievalState state;
  RecordingWindow window;
  window.Type(controls::kPageAddressBox, Text(server.Url("/file/9999")));
  FetchCaptcha(state, window, {.serviceHost = Text("127.0.0.1:" + std::to_string(server.Port()))});
  const auto accesses = window.Accesses();
  ASSERT_EQ(accesses.size(), 3u);
  EXPECT_EQ(accesses[1].kind, "caption");
  EXPECT_TRUE(accesses[1].value.empty());
  EXPECT_EQ(state.Get(Field::hashKey), "k");
  EXPECT_EQ(accesses[2].kind, "picture");  // the captcha is fetched all the same
}

TEST_F(RetrievalStepsTest, UnknownFileSaysTheServiceAnsweredNotFound) {
  RunCaptchaStep("http://" + service.Host() + "/file/9999");
  EXPECT_EQ(window.Accesses()[1].value.view(),
            GbkLiteral("下载页面没有取到：服务器返回 HTTP 状态 404\r\n"
                       "请检查页面地址，再点击 获取验证码")
                .view());
  // Nothing to confirm for it: a code typed for its picture goes nowhere.
  window.Type(controls::kCaptchaBox, "abcd");
  const std::size_t before = window.Accesses().size();
  FetchAddresses(state, window, settings);
  EXPECT_FALSE(state.Report().confirmation);
  ASSERT_EQ(window.Accesses().size(), before + 2);  // the captcha box read, the label
  EXPECT_EQ(window.Accesses().back().value, window.Accesses()[1].value);
  EXPECT_EQ(service.RequestsReceived("/guest_loginV2.php"), 0);
}

TEST_F(RetrievalStepsTest, TextThatIsNoAddressIsSaidSoAndNothingIsFetched) {
  for (const char* typed : {"not an address", "ftp://files.example/file/1", "files"}) {
    SCOPED_TRACE(typed);
    RecordingWindow typedInto;
    typedInto.Type(controls::kPageAddressBox, Text(typed));
    FetchCaptcha(state, typedInto, settings);
    EXPECT_EQ(Sequence(typedInto.Accesses()),
              (std::vector<std::string>{"read 编辑框_文件下载页面地址", "caption 标签_文件信息显示"}));
    EXPECT_EQ(TextLeft(typedInto.Last(controls::kInfoLabel), 22),
              GbkLiteral("这不是下载页面的地址："));
    typedInto.Type(controls::kCaptchaBox, "abcd");
    FetchAddresses(state, typedInto, settings);
  }
  EXPECT_EQ(service.RequestsReceived("/randcodeV2.php"), 0);
  EXPECT_EQ(service.RequestsReceived("/guest_loginV2.php"), 0);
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
  FetchAddresses(state, window, settings);
  const auto all = window.Accesses();
  // The first three accesses belong to the captcha step: one read, one caption, one picture. What
  // follows is the address step, with the message at index 1 and the three boxes at 2 to 4.
  const std::vector<Access> addressStep(all.begin() + 3, all.end());
  EXPECT_EQ(Sequence(addressStep),
            (std::vector<std::string>{"read 编辑框_验证码", "caption 标签_文件信息显示",
                                      "text 编辑框_普通下载地址", "text 编辑框_迅雷下载地址",
                                      "text 编辑框_快车下载地址"}));
  EXPECT_EQ(Text(addressStep[1].value.view()), WrongCaptchaMessage());
  for (std::size_t i = 2; i < 5; ++i) EXPECT_TRUE(addressStep[i].value.empty());
  // The address step replaces the page address in the state with the address it posted to, so the
  // typed page address is no longer there afterwards.
  EXPECT_EQ(state.Get(Field::pageUrl), Text("http://" + service.Host() + "/guest_loginV2.php"));
}

TEST_F(RetrievalStepsTest, RightCaptchaFillsAllThreeAddresses) {
  // The service ties its captcha to the session cookie set with the page, so
  // this passes only when the cookie travels from page to captcha to form.
  RunCaptchaStep("http://" + service.Host() + "/file/1003");
  const std::string code = service.LastCaptchaCode();
  // Puts blanks before, inside and after the code: "aB3x" would be typed as " aB 3x ". The body
  // checked below must hold the code in one piece.
  window.Type(controls::kCaptchaBox, Text(" " + code.substr(0, 2) + " " + code.substr(2) + " "));
  FetchAddresses(state, window, settings);

  const demo::DemoFile& file = *demo::FindDemoFile("1003");
  const std::string plain = demo::PlainAddress("http://" + service.Host(), file);
  EXPECT_EQ(window.Last(controls::kPlainBox), Text(plain));
  EXPECT_EQ(window.Last(controls::kThunderBox), Text(demo::ThunderAddress(plain)));
  EXPECT_EQ(window.Last(controls::kFlashgetBox), Text(demo::FlashgetAddress(plain, file)));
  EXPECT_EQ(state.Get(Field::plainAddress), Text(plain));
  // The key and code are compared as they stand, which holds as long as neither contains a
  // character that the body escapes.
  EXPECT_EQ(state.Get(Field::confirmBody),
            Text("file_id=1003&hash_key=" + file.hashKey + "&randcode=" + code +
                 "&Comfirm.x=185&Comfirm.y=21"));
  // No message: the label keeps the description.
  EXPECT_EQ(window.Last(controls::kInfoLabel), GbkLiteral(file.description));
}

// Two captcha steps of one retrieval: the service answers the first captcha
// late. The second step's captcha request must not overtake the first one,
// or the picture shown last would not be the captcha the service issued last.
TEST(CaptchaTurnTest, ASecondCaptchaRequestWaitsForTheOneInFlight) {
  using Clock = std::chrono::steady_clock;
  // Guards both time lists, which the server's handler fills and the test reads.
  std::mutex mutex;
  std::vector<Clock::time_point> arrived;
  std::vector<Clock::time_point> answered;
  // A real image is needed because the step converts the captcha: it is sent as PNG and the last
  // check expects the JPEG start bytes.
  const Bytes picture = testing::DrawImage(testing::FixtureFormat::Png, 100, 36);
  testing::LoopbackServer server(
      [&](const testing::RecordedRequest& request, testing::Connection& connection) {
        // Page requests are answered at once and not recorded, so the lists hold captcha requests
        // alone.
        if (request.target.rfind("/randcodeV2.php", 0) != 0) {
          connection.Respond(200, "<input name=\"hash_key\" value=\"k\"/>");
          return;
        }
        std::size_t index = 0;
        {
          // The lock is released before the delay. If it were held, a second request arriving
          // during those 300 ms could not record its time until the delay was over, and an overlap
          // would look like correct order.
          std::lock_guard lock(mutex);
          index = arrived.size();
          arrived.push_back(Clock::now());
        }
        if (index == 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        {
          // The time is taken before the response is sent, so a request that waited for this
          // response cannot have arrived earlier than it.
          std::lock_guard lock(mutex);
          answered.push_back(Clock::now());
        }
        connection.Respond(200, picture.view());
      });
  const Settings settings{.serviceHost = Text("127.0.0.1:" + std::to_string(server.Port()))};
  auto state = std::make_shared<RetrievalState>();
  auto window = std::make_shared<RecordingWindow>();
  window->Type(controls::kPageAddressBox, Text(server.Url("/file/7")));
  // Captures shared pointers and a settings copy by value, so these outlive the test body if a
  // thread is still running when a check ends it early.
  const auto step = [state, window, settings] { FetchCaptcha(*state, *window, settings); };

  ASSERT_TRUE(StartThread(step));
  // Takes the mutex itself, so it must not be called with the mutex held.
  const auto firstArrived = [&] {
    std::lock_guard lock(mutex);
    return !arrived.empty();
  };
  // Waits up to 500 times 10 ms, 5 seconds at scale 1. The second step may start only once the
  // first captcha request has arrived, or the two would not compete in the intended order.
  for (int i = 0; i < 500 * testing::TestTimeScale() && !firstArrived(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(firstArrived());
  ASSERT_TRUE(StartThread(step));
  for (int i = 0; i < 1000 * testing::TestTimeScale() && RunningThreads() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(RunningThreads(), 0);

  std::lock_guard lock(mutex);
  ASSERT_EQ(arrived.size(), 2u);
  // The second request must arrive no earlier than the first answer, about 300 ms after the first
  // arrival.
  EXPECT_GE(arrived[1], answered[0]);
  EXPECT_EQ(TextLeft(window->Last(controls::kCaptchaPicture), 2), Text("\xFF\xD8"));
}

// A service whose result page carries a plain address of a chosen length.
class ShortAddressTest : public ::testing::TestWithParam<std::pair<const char*, bool>> {};

// Runs the address step alone on an empty state, which works because the server answers any
// request alike. "YWJjZGU=" decodes to the 5 bytes "abcde" and is rejected, "YWJjZGVm" to the 6
// bytes "abcdef" and is accepted. The plain box shows the decoded text in both cases; rejection
// changes the label.
TEST_P(ShortAddressTest, FiveBytesAreRejectedSixAccepted) {
  const std::string encoded = GetParam().first;
  testing::LoopbackServer server([&](const testing::RecordedRequest&,
                                     testing::Connection& connection) {
    connection.Respond(200, "<a class=\"local\" href=\"" + encoded + "\" id=\"local_free\">x</a>");
  });
  RetrievalState state;
  RecordingWindow window;
  FetchAddresses(state, window,
                 {.serviceHost = Text("127.0.0.1:" + std::to_string(server.Port()))});
  const bool rejected = GetParam().second;
  EXPECT_EQ(window.Last(controls::kInfoLabel) == WrongCaptchaMessage(), rejected);
  EXPECT_EQ(window.Last(controls::kPlainBox), rejected ? Text("abcde") : Text("abcdef"));
}

INSTANTIATE_TEST_SUITE_P(Lengths, ShortAddressTest,
                         ::testing::Values(std::make_pair("YWJjZGU=", true),
                                           std::make_pair("YWJjZGVm", false)));

// A captcha step replaced by a newer one may start to run only after the
// newer step wrote its page address and file id: what the stale step writes
// then must not replace them (its captcha would go out with an empty file id).
TEST(RetrievalStateWrites, AStepToldToStopWritesNothing) {
  RetrievalState state;
  std::mutex mutex;
  std::condition_variable changed;
  bool stopped = false;
  bool written = false;
  // Blocks until the test has stopped it, then tries both writes. This makes the late write happen
  // in a fixed order instead of depending on timing.
  const ThreadHandle stale = StartThread([&] {
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return stopped; });
    }
    state.Set(Field::fileId, Text());
    state.Set(Field::pageUrl, Text());
    // Set after both writes, so once the test sees it, the stale step can no longer change the
    // state.
    std::lock_guard lock(mutex);
    written = true;
    changed.notify_all();
  });
  ASSERT_TRUE(stale);
  state.Set(Field::fileId, Text("3"));
  state.Set(Field::pageUrl, Text("http://h/file/3"));
  // Must return without waiting for the thread to end, because the thread is still blocked until
  // the flag below is set. The thread keeps running afterwards; it is its writes to the state that
  // are ignored.
  ASSERT_TRUE(StopThread(stale));
  std::unique_lock lock(mutex);
  stopped = true;
  changed.notify_all();
  // Waiting releases the mutex, which lets the stale thread wake and finish. The predicate also
  // covers a notification that comes before the flag is set.
  ASSERT_TRUE(
      changed.wait_for(lock, testing::Scaled(std::chrono::seconds(5)), [&] { return written; }));
  EXPECT_EQ(state.Get(Field::fileId), Text("3"));
  EXPECT_EQ(state.Get(Field::pageUrl), Text("http://h/file/3"));
}

// Whether a confirmation goes out, after the captcha steps asked for before
// it, and the values it carries.
struct ConfirmationCase {
  const char* name;
  bool newerStepMarked;       // a captcha step marked after the one waited for
  bool pageShown;             // the step waited for kept its whole page
  const char* expectedStart;  // nullptr: nothing is sent
};

void PrintTo(const ConfirmationCase& row, std::ostream* out) { *out << row.name; }

class ConfirmationDecisionTest : public ::testing::TestWithParam<ConfirmationCase> {};

TEST_P(ConfirmationDecisionTest, StandsForExactlyOnePage) {
  const ConfirmationCase& c = GetParam();
  RetrievalState state;
  state.Set(Field::fileId, Text("1"));
  state.Set(Field::hashKey, Text("key-1"));
  const auto first = state.MarkCaptchaStep();
  state.Set(Field::fileId, Text("2"));  // a step stopped here leaves key-1 beside it
  if (c.pageShown) {
    state.Set(Field::hashKey, Text("key-2"));
    state.PageShown();
  }
  const std::uint64_t before = state.LastCaptchaStepMarked();
  std::unique_ptr<RetrievalState::CaptchaStepMark> newer;
  if (c.newerStepMarked) newer = state.MarkCaptchaStep();
  const std::optional<Text> body = state.TakeConfirmBody(Text("ab cd"), before);
  if (c.expectedStart == nullptr) {
    EXPECT_FALSE(body) << body->str();
    EXPECT_TRUE(state.Get(Field::confirmBody).empty());
  } else {
    ASSERT_TRUE(body);
    EXPECT_TRUE(body->str().starts_with(c.expectedStart)) << body->str();
    EXPECT_EQ(state.Get(Field::confirmBody), *body);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfirmationDecisionTest,
    ::testing::Values(ConfirmationCase{"page_shown", false, true,
                                       "file_id=2&hash_key=key-2&randcode=abcd&"},
                      ConfirmationCase{"stopped_half_way", false, false, nullptr},
                      ConfirmationCase{"overtaken_after_shown", true, true, nullptr},
                      ConfirmationCase{"overtaken_half_way", true, false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfirmationDecision, WithoutCaptchaStepsTheKeptValuesGoOut) {
  RetrievalState state;
  state.Set(Field::fileId, Text("7"));
  state.Set(Field::hashKey, Text("k7"));
  const std::optional<Text> body = state.TakeConfirmBody(Text("x y"), std::nullopt);
  ASSERT_TRUE(body);
  EXPECT_TRUE(body->str().starts_with("file_id=7&hash_key=k7&randcode=xy&")) << body->str();
}

// Captcha steps marked and filled one after another while confirmations are
// decided beside them: every body that goes out holds one page's file id and
// hash key, never one's id with another's key.
TEST(ConfirmationDecision, NoBodyMixesTwoPagesWhileStepsOvertakeIt) {
  RetrievalState state;
  constexpr int kSteps = 2000;
  std::atomic<bool> done{false};
  std::thread captchaSteps([&] {
    for (int i = 1; i <= kSteps; ++i) {
      const auto mark = state.MarkCaptchaStep();
      state.Set(Field::fileId, Text(std::to_string(i)));
      std::this_thread::yield();
      state.Set(Field::hashKey, Text("key-" + std::to_string(i)));
      state.PageShown();
    }
    done = true;
  });
  int sent = 0;
  int mixed = 0;
  while (!done) {
    const std::uint64_t before = state.LastCaptchaStepMarked();
    if (before == 0) continue;
    const std::optional<Text> body = state.TakeConfirmBody(Text("c"), before);
    if (!body) continue;
    ++sent;
    const std::string text = body->str();
    const std::size_t id = text.find("file_id=") + 8;
    const std::string fileId = text.substr(id, text.find('&', id) - id);
    if (text.find("&hash_key=key-" + fileId + "&") == std::string::npos) ++mixed;
  }
  captchaSteps.join();
  EXPECT_EQ(mixed, 0) << "of " << sent << " sent";
}

}  // namespace
}  // namespace tessaly
