// The faults a real user meets, each against the real window: a broken page, a
// hostile or slow server, a corrupt captcha. For each, the tool keeps running,
// the window's thread answers within 100 ms throughout, the user sees what the
// system defines, and no thread is left once the step has ended.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <fstream>
#include <random>

#include "demo/demo_service.h"
#include "tests/image/image_fixtures.h"
#include "tests/support/loopback_server.h"
#include "tests/support/time_scale.h"
#include "tests/ui/ui_test_support.h"
#include "text/code_pages.h"
#include "text/gbk_literal.h"
#include "ui/program_end.h"
#include "ui/tessaly_window.h"
#include "web/cookie_store.h"
#include "web/request_worker.h"
#include "web/thread.h"
#include "workflow/control_names.h"

namespace tessaly {
namespace {

using namespace controls;
using testing::Connection;
using testing::Find;
using testing::RecordedRequest;
using testing::WaitUntil;
using Responder = std::function<void(const RecordedRequest&, Connection&)>;
using std::chrono::milliseconds;

constexpr const char* kDescription = "文件 abc.zip 大小：1 MB";
constexpr const char* kTimeoutShown =
    "超时返回，指定网站不能访问，或者你的网络出现问题，你可以把参数中的＂超时返回＂的值设置长一些"
    "。";

std::string PageWith(const std::string& description) {
  return "<html><head><meta name=\"description\" content=\"" + description +
         "\" />\n</head><body><input type=\"hidden\" name=\"hash_key\" value=\"k\"/></body></html>";
}

void GoodPage(const RecordedRequest&, Connection& connection) {
  connection.Respond(200, PageWith(kDescription));
}

void GoodCaptcha(const RecordedRequest&, Connection& connection) {
  connection.Respond(200, testing::DrawImage(testing::FixtureFormat::Png, 100, 36).view());
}

std::string RandomBytes(std::size_t size) {
  std::mt19937 random(11);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

struct FaultCase {
  const char* name;
  Responder page;
  Responder captcha;
  std::string caption;  // UTF-8, as the label shows it afterwards
  bool pictureShown;
};

void PrintTo(const FaultCase& row, std::ostream* out) { *out << row.name; }

// The label when the download page did not come, as the window shows it.
std::string PageMissing(const std::string& why) {
  return "下载页面没有取到：" + why + "\n请检查页面地址，再点击 获取验证码";
}

// The longest the window's thread may go without answering.
milliseconds ResponsivenessLimit() { return testing::Scaled(milliseconds(100)); }

// Nanoseconds the calling thread has spent runnable but waiting for a CPU, as
// the scheduler counts them; 0 where the kernel does not say.
std::int64_t RunQueueWait() {
  std::ifstream stat("/proc/thread-self/schedstat");
  std::int64_t running = 0, waiting = 0;
  if (!(stat >> running >> waiting)) return 0;
  return waiting;
}

// Measures the longest the window's thread went without running its timer,
// less the time it only waited for a CPU: a loaded machine delays every
// thread, while a window thread that blocks or computes is this program's own
// fault.
class ResponsivenessProbe {
 public:
  ResponsivenessProbe() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const auto now = std::chrono::steady_clock::now();
      const std::int64_t waited = RunQueueWait();
      const auto ownGap = (now - last_) - std::chrono::nanoseconds(waited - lastWaited_);
      longest_ = std::max(longest_, std::chrono::duration_cast<milliseconds>(ownGap));
      last_ = now;
      lastWaited_ = waited;
    });
    last_ = std::chrono::steady_clock::now();
    lastWaited_ = RunQueueWait();
    timer_.start();
  }
  milliseconds Longest() const { return longest_; }

 private:
  QTimer timer_;
  std::chrono::steady_clock::time_point last_;
  std::int64_t lastWaited_ = 0;
  milliseconds longest_{0};
};

class FaultMatrixTest : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override {
    ClearCookieStore();
    program.Window().show();
    // Something to lose: a picture and a caption from before.
    QImage earlier(20, 20, QImage::Format_RGB888);
    earlier.fill(Qt::green);
    program.Window().SetPicture(kCaptchaPicture, earlier);
    // The first time a character is drawn its glyph is loaded from the font
    // file, which a busy disk can stall; that is start-up, not the step.
    program.Window().SetLabelCaption(kInfoLabel, GbkLiteral(GetParam().caption));
    program.Window().grab();
    program.Window().SetLabelCaption(kInfoLabel, "before");
  }
  QLabel* Label(std::string_view name) { return Find<QLabel>(program.Window(), name); }

  testing::LoopbackServer server{[this](const RecordedRequest& request, Connection& connection) {
    const FaultCase& c = GetParam();
    if (request.target.rfind("/randcodeV2.php", 0) == 0) {
      c.captcha(request, connection);
    } else {
      c.page(request, connection);
    }
  }};
  TessalyWindow program{testing::SettingsFor("127.0.0.1:" + std::to_string(server.Port())), [] {}};
};

TEST_P(FaultMatrixTest, ToolKeepsRunningAndShowsTheConsequence) {
  const FaultCase& c = GetParam();
  Find<QLineEdit>(program.Window(), kPageAddressBox)
      ->setText(
          QString::fromStdString("http://127.0.0.1:" + std::to_string(server.Port()) + "/file/1"));
  ResponsivenessProbe probe;
  Find<QPushButton>(program.Window(), kGetCaptchaButton)->click();
  // The step ends by itself (the captcha waits 10 s at the most).
  ASSERT_TRUE(WaitUntil([] { return RunningThreads() == 0; }, std::chrono::seconds(15)));
  QCoreApplication::sendPostedEvents();  // the ended step's last accesses
  EXPECT_LT(probe.Longest(), ResponsivenessLimit());
  EXPECT_EQ(Label(kInfoLabel)->text(), QString::fromUtf8(c.caption.c_str()));
  EXPECT_EQ(!Label(kCaptchaPicture)->pixmap().isNull(), c.pictureShown);
  EXPECT_EQ(RunningRequestWorkers(), 0);
}

Responder Raw(std::string bytes) {
  return [bytes](const RecordedRequest&, Connection& connection) { connection.Send(bytes); };
}

Responder WithHeaders(std::string headers) {
  return [headers](const RecordedRequest&, Connection& connection) {
    connection.Respond(200, PageWith(kDescription), headers);
  };
}

std::string ManyHeaders(std::size_t bytes) {
  std::string headers;
  for (int i = 0; headers.size() < bytes; ++i)
    headers += "X-Padding-" + std::to_string(i) + ": " + std::string(100, 'p') + "\r\n";
  return headers;
}

std::string ManyCookies(int count) {
  std::string headers;
  for (int i = 0; i < count; ++i)
    headers += "Set-Cookie: c" + std::to_string(i) + "=" + std::to_string(i) + "; path=/\r\n";
  return headers;
}

std::string LargePage(std::size_t size) {
  std::string page;
  page.reserve(size + 200);
  while (page.size() < size) page += "<p>filler filler filler 填充 filler</p>\n";
  return page + PageWith(kDescription);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultMatrixTest,
    ::testing::Values(
        FaultCase{"pageStopsMidBody",
                  Raw("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + PageWith(kDescription)),
                  GoodCaptcha, PageMissing("服务器的回应中途断开，没有收全"), true},
        FaultCase{"pageClosesMidHeaders", Raw("HTTP/1.1 200 OK\r\nContent-Le"), GoodCaptcha,
                  PageMissing("服务器的回应是空的"), true},
        FaultCase{"headersOf64KiB", WithHeaders(ManyHeaders(64 << 10)), GoodCaptcha, kDescription,
                  true},
        FaultCase{"twoHundredCookies", WithHeaders(ManyCookies(200)), GoodCaptcha, kDescription,
                  true},
        FaultCase{"redirectLoop",
                  [](const RecordedRequest&, Connection& connection) {
                    connection.Respond(302, "again", "Location: /file/1\r\n");
                  },
                  GoodCaptcha, PageMissing("请求未能完成"), true},
        FaultCase{"redirectToAnotherScheme",
                  [](const RecordedRequest&, Connection& connection) {
                    connection.Respond(302, "away", "Location: ftp://127.0.0.1/file\r\n");
                  },
                  GoodCaptcha, PageMissing("请求未能完成"), true},
        FaultCase{"pageOf64MiB",
                  [](const RecordedRequest&, Connection& connection) {
                    static const std::string page = LargePage(64 << 20);
                    connection.Respond(200, page);
                  },
                  GoodCaptcha, PageMissing("服务器的回应过大，已放弃"), true},
        FaultCase{"zeroByteBeforeDescription",
                  [](const RecordedRequest&, Connection& connection) {
                    connection.Respond(200, std::string("<html>\0", 7) + PageWith(kDescription));
                  },
                  GoodCaptcha, PageMissing("这一页里没有文件的信息，文件可能已经不在了"), true},
        FaultCase{"invalidUtf8",
                  [](const RecordedRequest&, Connection& connection) {
                    connection.Respond(200, PageWith("ab\xFF\xC3"
                                                     "cd\xE4\xB8"));
                  },
                  GoodCaptcha, "ab??cd?", true},
        FaultCase{"captchaIsHtml", GoodPage,
                  [](const RecordedRequest&, Connection& connection) {
                    connection.Respond(200, "<html><body>Service busy</body></html>",
                                       "Content-Type: image/png\r\n");
                  },
                  kDescription, false},
        FaultCase{"captchaTruncatedJpeg", GoodPage,
                  [](const RecordedRequest&, Connection& connection) {
                    const Bytes jpeg = testing::DrawImage(testing::FixtureFormat::Jpeg);
                    connection.Respond(200, jpeg.view().substr(0, jpeg.view().size() / 2));
                  },
                  kDescription, false},
        FaultCase{"captchaRandomBytes", GoodPage,
                  [](const RecordedRequest&, Connection& connection) {
                    connection.Respond(200, RandomBytes(5000));
                  },
                  kDescription, false},
        FaultCase{"captchaClaimsHugeSize", GoodPage,
                  [](const RecordedRequest&, Connection& connection) {
                    connection.Respond(200, testing::PngClaiming(30000, 30000).view());
                  },
                  kDescription, false},
        FaultCase{"captchaNeverAnswers", GoodPage,
                  [](const RecordedRequest&, Connection& connection) {
                    connection.Stall(std::chrono::seconds(30));
                  },
                  std::string(kDescription) + "\n" + kTimeoutShown, false}),
    [](const auto& info) { return info.param.name; });

TEST(FaultMatrix, ConnectionRefusedSaysSoAndShowsNoPicture) {
  TessalyWindow program{testing::SettingsFor("127.0.0.1:1"), [] {}};
  program.Window().show();
  const std::string refused = PageMissing("无法连接到服务器");
  program.Window().SetLabelCaption(kInfoLabel, GbkLiteral(refused));
  program.Window().grab();
  program.Window().SetLabelCaption(kInfoLabel, "before");
  Find<QLineEdit>(program.Window(), kPageAddressBox)
      ->setText(QStringLiteral("http://127.0.0.1:1/file/1"));
  ResponsivenessProbe probe;
  Find<QPushButton>(program.Window(), kGetCaptchaButton)->click();
  ASSERT_TRUE(WaitUntil([] { return RunningThreads() == 0; }));
  QCoreApplication::sendPostedEvents();
  EXPECT_LT(probe.Longest(), ResponsivenessLimit());
  EXPECT_EQ(Find<QLabel>(program.Window(), kInfoLabel)->text(), QString::fromStdString(refused));
  EXPECT_TRUE(Find<QLabel>(program.Window(), kCaptchaPicture)->pixmap().isNull());
}

// Fires actions as fast as the window takes them, then closes it: the program
// must end cleanly, with code 0, whatever the steps are doing.
TEST(Stress, TwoHundredActionsThenCloseEndsWithCodeZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        demo::DemoService service;
        service.Start();
        TessalyWindow program(testing::SettingsFor(service.Host()), [] { EndProgram(); });
        program.Window().show();
        Find<QLineEdit>(program.Window(), kPageAddressBox)
            ->setText(QString::fromStdString("http://" + service.Host() + "/file/1001"));
        auto* picture = Find<QLabel>(program.Window(), kCaptchaPicture);
        auto* captcha = Find<QLineEdit>(program.Window(), kCaptchaBox);
        for (int i = 0; i < 100; ++i) {
          testing::Press(picture, Qt::LeftButton);
          captcha->setText(QString::fromStdString(service.LastCaptchaCode()));
          testing::PressKey(captcha, Qt::Key_Return);
          QCoreApplication::processEvents();
        }
        WaitUntil([] { return false; }, milliseconds(200));
        program.Window().close();
        std::_Exit(3);  // not reached: the shutdown ends the program
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tessaly
