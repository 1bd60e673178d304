#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "demo/demo_files.h"
#include "demo/demo_service.h"
#include "tests/image/image_fixtures.h"
#include "tests/support/loopback_server.h"
#include "tests/support/time_scale.h"
#include "tests/ui/ui_test_support.h"
#include "text/code_pages.h"
#include "text/gbk_literal.h"
#include "ui/program_end.h"
#include "ui/startup_settings.h"
#include "ui/tessaly_window.h"
#include "web/cookie_store.h"
#include "web/request_worker.h"
#include "web/thread.h"
#include "workflow/control_names.h"

namespace tessaly {
namespace {

using namespace controls;
using testing::Find;
using testing::WaitUntil;

QString Unicode(const Text& gbk) { return QString::fromStdU16String(GbkToUnicode(gbk)); }

class TessalyWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.Start());
    program = std::make_unique<TessalyWindow>(testing::SettingsFor(ServiceHost()),
                                              [this] { ++programEnded; });
    config = std::filesystem::temp_directory_path() / ("tessaly-ui-" + std::to_string(getpid()));
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ClearCookieStore();
    QGuiApplication::clipboard()->clear();
    program->Window().ShowCentred();
  }
  void TearDown() override {
    std::filesystem::remove_all(config);
    unsetenv("XDG_CONFIG_HOME");
  }
  // Where the tool finds the service; a test may point it at a server of its own.
  virtual std::string ServiceHost() { return service.Host(); }

  template <typename Widget>
  Widget* Control(std::string_view name) {
    return Find<Widget>(program->Window(), name);
  }
  void TypeInto(std::string_view box, const QString& text) {
    Control<QLineEdit>(box)->setText(text);
  }
  bool PictureShown() { return !Control<QLabel>(kCaptchaPicture)->pixmap().isNull(); }
  QString Shown(std::string_view box) { return Control<QLineEdit>(box)->text(); }
  QString Caption() { return Control<QLabel>(kInfoLabel)->text(); }

  // Pastes the address, asks for the captcha, types what the service drew, and
  // asks for the addresses.
  void RunWholeRetrieval(const std::string& fileId) {
    TypeInto(kPageAddressBox,
             QString::fromStdString("http://" + service.Host() + "/file/" + fileId));
    Control<QPushButton>(kGetCaptchaButton)->click();
    ASSERT_TRUE(WaitUntil([&] { return PictureShown(); }));
    TypeInto(kCaptchaBox, QString::fromStdString(service.LastCaptchaCode()));
    Control<QPushButton>(kGetAddressButton)->click();
    ASSERT_TRUE(WaitUntil([&] { return !Shown(kPlainBox).isEmpty(); }));
  }

  std::string PlainAddressOf(const std::string& fileId) {
    return demo::PlainAddress("http://" + service.Host(), *demo::FindDemoFile(fileId));
  }

  demo::DemoService service;
  std::filesystem::path config;
  std::atomic<int> programEnded{0};
  std::unique_ptr<TessalyWindow> program;
};

TEST_F(TessalyWindowTest, WholeRunFromPastedAddressToClipboard) {
  RunWholeRetrieval("1001");
  const std::string plain = PlainAddressOf("1001");
  EXPECT_EQ(Shown(kPlainBox), QString::fromStdString(plain));
  EXPECT_EQ(Shown(kThunderBox), QString::fromStdString(demo::ThunderAddress(plain)));
  EXPECT_EQ(Caption(), QString::fromUtf8(demo::FindDemoFile("1001")->description));

  testing::DoubleClick(Control<QLineEdit>(kPlainBox));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(plain));
  EXPECT_EQ(Caption(), QString::fromUtf8("已经成功复制普通地址\n") + QString::fromStdString(plain));

  testing::DoubleClick(Control<QLineEdit>(kThunderBox));
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QString::fromStdString(demo::ThunderAddress(plain)));
}

TEST_F(TessalyWindowTest, CopyTakesStoredAddressAfterBoxesWereCleared) {
  RunWholeRetrieval("1002");
  TypeInto(kPlainBox, QStringLiteral("typed by the user"));
  Control<QPushButton>(kGetCaptchaButton)->click();
  EXPECT_TRUE(Shown(kPlainBox).isEmpty());
  EXPECT_TRUE(Shown(kCaptchaBox).isEmpty());
  testing::DoubleClick(Control<QLineEdit>(kPlainBox));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(PlainAddressOf("1002")));
}

TEST_F(TessalyWindowTest, CopyBeforeAnyStepShowsMessageAlone) {
  testing::DoubleClick(Control<QLineEdit>(kFlashgetBox));
  EXPECT_EQ(Caption(), QString::fromUtf8("已经成功复制快车地址\n"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
}

TEST_F(TessalyWindowTest, WrongCaptchaShowsMessage) {
  TypeInto(kPageAddressBox, QString::fromStdString("http://" + service.Host() + "/file/1003"));
  Control<QPushButton>(kGetCaptchaButton)->click();
  ASSERT_TRUE(WaitUntil([&] { return PictureShown(); }));
  TypeInto(kCaptchaBox, QStringLiteral("nope"));
  testing::PressKey(Control<QLineEdit>(kCaptchaBox), Qt::Key_Enter);  // the keypad's Enter
  ASSERT_TRUE(WaitUntil(
      [&] { return Caption() == Unicode(GbkLiteral("\n验证码输入错误\n重新点击 获取验证码")); }));
  EXPECT_TRUE(Shown(kPlainBox).isEmpty());
}

// A file the service does not know (HTTP 404) is no wrong captcha: the label
// says the page did not come, and a code typed all the same is not posted.
TEST_F(TessalyWindowTest, MissingPageIsSaidAndNeverConfirmed) {
  const QString missing = QString::fromUtf8(
      "下载页面没有取到：服务器返回 HTTP 状态 404\n请检查页面地址，再点击 获取验证码");
  TypeInto(kPageAddressBox, QString::fromStdString("http://" + service.Host() + "/file/9999"));
  Control<QPushButton>(kGetCaptchaButton)->click();
  ASSERT_TRUE(WaitUntil([&] { return Caption() == missing && RunningThreads() == 0; }));
  TypeInto(kCaptchaBox, QStringLiteral("abcd"));
  Control<QLabel>(kInfoLabel)->clear();
  testing::PressKey(Control<QLineEdit>(kCaptchaBox), Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return Caption() == missing && RunningThreads() == 0; }));
  EXPECT_EQ(service.RequestsReceived("/file/9999"), 1);
  EXPECT_EQ(service.RequestsReceived("/guest_loginV2.php"), 0);
  EXPECT_TRUE(Shown(kPlainBox).isEmpty());
}

// 检查更新 without a browser says so, with the address to open by hand: no
// xdg-open at all, or one that finds no browser (a stand-in that fails).
TEST_F(TessalyWindowTest, HomePageThatCannotOpenIsSaidInTheLabel) {
  const std::filesystem::path folder = config / "opener";
  std::filesystem::create_directories(folder);
  const std::string oldPath = getenv("PATH");
  const struct {
    const char* name;
    const char* opener;  // the stand-in's script; none: no xdg-open on PATH
    const char* caption;
  } rows[] = {{"noOpener", nullptr, "没有打开网页：找不到 xdg-open，请安装 xdg-utils\n"},
              {"noBrowser", "#!/bin/sh\nexit 3\n", "没有打开网页：没有可用的浏览器\n"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(folder / "xdg-open");
    if (row.opener) {
      std::ofstream(folder / "xdg-open") << row.opener;
      std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
    }
    setenv("PATH", folder.c_str(), 1);
    Control<QLabel>(kInfoLabel)->clear();
    testing::Press(Control<QLabel>(kHomePageLabel), Qt::LeftButton);
    setenv("PATH", oldPath.c_str(), 1);
    const QString expected =
        QString::fromUtf8(row.caption) + QString::fromStdString(testing::SettingsFor(ServiceHost()).homePage.str());
    EXPECT_TRUE(WaitUntil([&] { return Caption() == expected; })) << Caption().toStdString();
  }
}

TEST_F(TessalyWindowTest, ButtonsTakeTurns) {
  auto* getCaptcha = Control<QPushButton>(kGetCaptchaButton);
  auto* getAddress = Control<QPushButton>(kGetAddressButton);
  getAddress->click();  // disabled at start: nothing happens
  EXPECT_FALSE(program->State().workerThread);
  getCaptcha->click();
  EXPECT_FALSE(getCaptcha->isEnabled());
  EXPECT_TRUE(getAddress->isEnabled());
  getAddress->click();
  EXPECT_TRUE(getCaptcha->isEnabled());
  EXPECT_FALSE(getAddress->isEnabled());
}

TEST_F(TessalyWindowTest, EnterAtStartStartsAnAddressStep) {
  testing::PressKey(Control<QLineEdit>(kCaptchaBox), Qt::Key_Return);
  EXPECT_TRUE(program->State().workerThread);
  EXPECT_TRUE(Control<QPushButton>(kGetCaptchaButton)->isEnabled());
  EXPECT_FALSE(Control<QPushButton>(kGetAddressButton)->isEnabled());
  EXPECT_TRUE(WaitUntil(
      [&] { return Caption() == Unicode(GbkLiteral("\n验证码输入错误\n重新点击 获取验证码")); }));
}

// The whole task by keyboard alone: Enter in the page box, the code typed
// where the focus lands when the captcha comes, Enter; F5 for a new captcha.
TEST_F(TessalyWindowTest, KeyboardAloneRunsTheWholeRetrieval) {
  MainWindow& window = program->Window();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  auto* page = Control<QLineEdit>(kPageAddressBox);
  page->setFocus();
  QTest::keyClicks(page, QString::fromStdString("http://" + service.Host() + "/file/1001"));
  QTest::keyClick(page, Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return PictureShown(); }));
  ASSERT_EQ(QApplication::focusWidget(), Control<QLineEdit>(kCaptchaBox));
  const std::string first = service.LastCaptchaCode();

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
  ASSERT_TRUE(WaitUntil([&] { return service.LastCaptchaCode() != first && PictureShown(); }));
  QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(service.LastCaptchaCode()));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return !Shown(kPlainBox).isEmpty(); }));
  EXPECT_EQ(Shown(kPlainBox), QString::fromStdString(PlainAddressOf("1001")));
}

// A service that only counts what it is asked.
class CountingTest : public TessalyWindowTest {
 protected:
  std::string ServiceHost() override { return "127.0.0.1:" + std::to_string(counter.Port()); }
  int Count(const std::string& prefix) {
    int count = 0;
    for (const auto& request : counter.Requests()) count += request.target.rfind(prefix, 0) == 0;
    return count;
  }
  testing::LoopbackServer counter{
      [](const testing::RecordedRequest&, testing::Connection& connection) {
        connection.Respond(200, "x");
      }};
};

TEST_F(CountingTest, LeftAndRightPressesOnPictureAskForACaptcha) {
  auto* picture = Control<QLabel>(kCaptchaPicture);
  testing::Press(picture, Qt::LeftButton);
  EXPECT_TRUE(WaitUntil([&] { return Count("/randcodeV2.php") == 1; }));
  testing::Press(picture, Qt::RightButton);
  EXPECT_TRUE(WaitUntil([&] { return Count("/randcodeV2.php") == 2; }));
  testing::Press(picture, Qt::MiddleButton);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(Count("/randcodeV2.php"), 2);
}

TEST_F(CountingTest, HeldEnterStartsAStepPerRepeat) {
  auto* captcha = Control<QLineEdit>(kCaptchaBox);
  testing::PressKey(captcha, Qt::Key_Return);
  testing::PressKey(captcha, Qt::Key_Return, true);
  testing::PressKey(captcha, Qt::Key_Return, true);
  testing::PressKey(captcha, Qt::Key_A);
  EXPECT_TRUE(WaitUntil([&] { return Count("/guest_loginV2.php") == 3; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(Count("/guest_loginV2.php"), 3);
}

// A service that issues a new code with each captcha and accepts only the
// code it issued last, as the real one does. Its first captcha answer comes
// late, as over a slow network. Each code has a picture of its own width, so
// the test can tell which one the window shows.
class LateFirstCaptchaTest : public TessalyWindowTest {
 protected:
  std::string ServiceHost() override { return "127.0.0.1:" + std::to_string(late.Port()); }

  static std::string CodeOf(int number) { return std::string(4, static_cast<char>('A' + number)); }
  static int WidthOf(int number) { return 90 + 10 * number; }
  int Issued() {
    std::lock_guard lock(mutex);
    return issued;
  }
  int ShownWidth() { return Control<QLabel>(kCaptchaPicture)->pixmap().width(); }
  bool AllStepsEnded() { return RunningThreads() == 0 && !program->Window().Busy(); }

  // Types the code of the picture shown and asks for the addresses.
  void TypeShownCode() {
    for (int number = 1; number <= Issued(); ++number)
      if (WidthOf(number) == ShownWidth())
        TypeInto(kCaptchaBox, QString::fromStdString(CodeOf(number)));
    Control<QPushButton>(kGetAddressButton)->click();
  }

  std::mutex mutex;
  int issued = 0;
  int pages = 0;
  bool firstPageLate = false;  // else the first captcha is late
  testing::LoopbackServer late{[this](const testing::RecordedRequest& request,
                                      testing::Connection& connection) {
    if (request.target.rfind("/randcodeV2.php", 0) == 0) {
      int number = 0;
      {
        std::lock_guard lock(mutex);
        number = ++issued;
      }
      if (number == 1 && !firstPageLate)
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
      connection.Respond(
          200, testing::DrawImage(testing::FixtureFormat::Png, WidthOf(number), 36).view());
    } else if (request.target.rfind("/guest_loginV2.php", 0) == 0) {
      std::lock_guard lock(mutex);
      const bool right =
          request.body.find("&randcode=" + CodeOf(issued) + "&") != std::string::npos;
      connection.Respond(200, right ? "<a class=\"local\" href=\"" +
                                          demo::Base64("http://x/f.bin") + "\" id=\"local_free\">"
                                    : std::string("<html>wrong</html>"));
    } else {
      bool first = false;
      {
        std::lock_guard lock(mutex);
        first = ++pages == 1;
      }
      if (first && firstPageLate) std::this_thread::sleep_for(std::chrono::milliseconds(300));
      connection.Respond(200, "<input name=\"hash_key\" value=\"k\"/>");
    }
  }};
};

TEST_F(LateFirstCaptchaTest, DoubleClickShowsTheCaptchaIssuedLastAndItsCodeIsAccepted) {
  TypeInto(kPageAddressBox, QString::fromStdString("http://" + ServiceHost() + "/file/1"));
  testing::DoubleClick(Control<QLabel>(kCaptchaPicture));
  ASSERT_TRUE(WaitUntil([&] { return AllStepsEnded() && PictureShown(); }));
  WaitUntil([] { return false; }, std::chrono::milliseconds(400));  // a late picture would land now
  EXPECT_EQ(ShownWidth(), WidthOf(Issued()));
  TypeShownCode();
  ASSERT_TRUE(WaitUntil([&] { return AllStepsEnded(); }));
  EXPECT_EQ(Shown(kPlainBox), QStringLiteral("http://x/f.bin"));
}

TEST_F(LateFirstCaptchaTest, ASecondClickWhileTheFirstCaptchaIsLateReplacesIt) {
  TypeInto(kPageAddressBox, QString::fromStdString("http://" + ServiceHost() + "/file/1"));
  auto* picture = Control<QLabel>(kCaptchaPicture);
  testing::Press(picture, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return Issued() == 1; }));
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
  testing::Press(picture, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return AllStepsEnded() && PictureShown(); }));
  WaitUntil([] { return false; }, std::chrono::milliseconds(400));
  EXPECT_EQ(Issued(), 2);
  EXPECT_EQ(ShownWidth(), WidthOf(2));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  TypeShownCode();
  ASSERT_TRUE(WaitUntil([&] { return AllStepsEnded(); }));
  EXPECT_EQ(Shown(kPlainBox), QStringLiteral("http://x/f.bin"));
}

TEST_F(LateFirstCaptchaTest, AReplacedStepSendsNoFurtherRequest) {
  firstPageLate = true;
  TypeInto(kPageAddressBox, QString::fromStdString("http://" + ServiceHost() + "/file/1"));
  auto* picture = Control<QLabel>(kCaptchaPicture);
  testing::Press(picture, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return late.Requests().size() == 1; }));
  testing::Press(picture, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return AllStepsEnded() && PictureShown(); }));
  WaitUntil([] { return false; }, std::chrono::milliseconds(400));  // the late page has come by now
  EXPECT_EQ(Issued(), 1);
  EXPECT_EQ(late.Requests().size(), 3u);  // two pages and the newer step's captcha
}

// A slow service, as across the internet: every answer comes late. Its pages
// carry a hash key of their own file; it draws a code per captcha (the n-th
// is n letters 'A' + n), and accepts a confirmation only with the file id, the
// hash key and the code of the captcha it drew last.
class SlowServiceTest : public TessalyWindowTest {
 protected:
  std::string ServiceHost() override { return "127.0.0.1:" + std::to_string(slow.Port()); }

  static std::string CodeOf(int number) { return std::string(4, static_cast<char>('A' + number)); }
  static std::string HashKeyOf(const std::string& fileId) { return "key-" + fileId; }
  bool AllStepsEnded() { return RunningThreads() == 0 && !program->Window().Busy(); }
  void AskForCaptchaOf(const std::string& fileId) {
    TypeInto(kPageAddressBox,
             QString::fromStdString("http://" + ServiceHost() + "/file/" + fileId));
    Control<QPushButton>(kGetCaptchaButton)->click();
  }

  std::mutex mutex;
  int issued = 0;
  std::string lastCaptchaFile;
  std::atomic<bool> slowed{false};
  testing::LoopbackServer slow{[this](const testing::RecordedRequest& request,
                                      testing::Connection& connection) {
    if (slowed) std::this_thread::sleep_for(testing::Scaled(std::chrono::milliseconds(400)));
    const std::string& target = request.target;
    if (target.rfind("/randcodeV2.php?fid=", 0) == 0) {
      {
        std::lock_guard lock(mutex);
        ++issued;
        lastCaptchaFile = target.substr(target.find('=') + 1);
      }
      connection.Respond(200, testing::DrawImage(testing::FixtureFormat::Png, 90, 36).view());
    } else if (target.rfind("/guest_loginV2.php", 0) == 0) {
      std::lock_guard lock(mutex);
      const bool right =
          request.body.find("file_id=" + lastCaptchaFile + "&") != std::string::npos &&
          request.body.find("hash_key=" + HashKeyOf(lastCaptchaFile) + "&") != std::string::npos &&
          request.body.find("&randcode=" + CodeOf(issued) + "&") != std::string::npos;
      connection.Respond(200, right ? "<a class=\"local\" href=\"" +
                                          demo::Base64("http://x/" + lastCaptchaFile + ".bin") +
                                          "\" id=\"local_free\">"
                                    : std::string("<html>wrong</html>"));
    } else {
      const std::string fileId = target.substr(target.rfind('/') + 1);
      connection.Respond(200, "<input name=\"hash_key\" value=\"" + HashKeyOf(fileId) + "\"/>");
    }
  }};
};

// The user asks for file B's captcha while file A's is still shown, and
// confirms A's code (the button is enabled at once) before B's page has come.
// The confirmation waits for B's captcha step and posts B's file id and hash
// key: A's code is wrong for B, said once, and B's captcha stays to be solved.
TEST_F(SlowServiceTest, ConfirmationDuringANewCaptchaStepPostsTheFileThatStepFetched) {
  auto* getCaptcha = Control<QPushButton>(kGetCaptchaButton);
  auto* getAddress = Control<QPushButton>(kGetAddressButton);
  AskForCaptchaOf("1");
  ASSERT_TRUE(WaitUntil([&] { return AllStepsEnded() && PictureShown(); }));
  TypeInto(kCaptchaBox, QString::fromStdString(CodeOf(1)));
  getAddress->click();
  ASSERT_TRUE(WaitUntil([&] { return AllStepsEnded() && !Shown(kPlainBox).isEmpty(); }));

  slowed = true;
  AskForCaptchaOf("2");
  ASSERT_TRUE(getAddress->isEnabled());
  TypeInto(kCaptchaBox, QString::fromStdString(CodeOf(1)));
  getAddress->click();
  EXPECT_TRUE(getCaptcha->isEnabled());
  EXPECT_FALSE(getAddress->isEnabled());
  ASSERT_TRUE(WaitUntil([&] { return AllStepsEnded(); }));

  const std::vector<testing::RecordedRequest> requests = slow.Requests();
  ASSERT_EQ(requests.size(), 6u);
  EXPECT_EQ(requests[3].target, "/file/2");
  EXPECT_EQ(requests[4].target, "/randcodeV2.php?fid=2");
  EXPECT_EQ(requests[5].target, "/guest_loginV2.php");
  EXPECT_NE(requests[5].body.find("file_id=2&hash_key=key-2&randcode=BBBB&"), std::string::npos)
      << requests[5].body;
  EXPECT_EQ(Caption(), Unicode(GbkLiteral("\n验证码输入错误\n重新点击 获取验证码")));
  EXPECT_TRUE(Shown(kPlainBox).isEmpty());

  // B's captcha is still the one the service holds: its code gives B's address.
  TypeInto(kCaptchaBox, QString::fromStdString(CodeOf(2)));
  testing::PressKey(Control<QLineEdit>(kCaptchaBox), Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return AllStepsEnded() && !Shown(kPlainBox).isEmpty(); }));
  EXPECT_EQ(Shown(kPlainBox), QStringLiteral("http://x/2.bin"));
}

// A captcha asked for while a confirmation waits stops the step it waited
// for, maybe half-way: the confirmation stands for no one page and is not sent.
TEST_F(SlowServiceTest, ConfirmationOvertakenByANewerCaptchaIsNotSent) {
  AskForCaptchaOf("1");
  ASSERT_TRUE(WaitUntil([&] { return AllStepsEnded() && PictureShown(); }));
  TypeInto(kCaptchaBox, QString::fromStdString(CodeOf(1)));
  Control<QPushButton>(kGetAddressButton)->click();
  ASSERT_TRUE(WaitUntil([&] { return AllStepsEnded() && !Shown(kPlainBox).isEmpty(); }));

  slowed = true;
  AskForCaptchaOf("2");
  Control<QPushButton>(kGetAddressButton)->click();
  AskForCaptchaOf("3");
  ASSERT_TRUE(WaitUntil([&] { return AllStepsEnded(); }));

  const std::vector<testing::RecordedRequest> requests = slow.Requests();
  ASSERT_GE(requests.size(), 4u);
  for (std::size_t i = 3; i < requests.size(); ++i)
    EXPECT_NE(requests[i].target, "/guest_loginV2.php") << requests[i].body;
}

TEST_F(TessalyWindowTest, HomePageLabelOpensOnPressAndDoubleClick) {
  testing::RecordingOpener opener;
  testing::DoubleClick(Control<QLabel>(kHomePageLabel));
  EXPECT_EQ(opener.OpenedAfterSettling(), "http://127.0.0.1:1/home\nhttp://127.0.0.1:1/home\n");
}

// The program reads the aria2 secret once, at start-up: the browser the
// window starts, and whatever that starts, get an environment without it.
TEST_F(TessalyWindowTest, ChildrenOfTheWindowDoNotInheritTheAria2Secret) {
  ASSERT_EQ(setenv("TESSALY_ARIA2_SECRET", "s3cret-of-the-daemon", 1), 0);
  ASSERT_EQ(setenv("TESSALY_ARIA2_RPC", "http://user:pa55word@127.0.0.1:1/jsonrpc", 1), 0);
  bool removed = false;
  const Settings settings = TakeSettings(removed).settings;
  EXPECT_TRUE(removed);
  EXPECT_EQ(settings.aria2Secret, Text("s3cret-of-the-daemon"));
  testing::RecordingOpener opener;
  testing::Press(Control<QLabel>(kHomePageLabel), Qt::LeftButton);
  ASSERT_EQ(opener.OpenedAfterSettling(), "http://127.0.0.1:1/home\n");
  const std::string environment = opener.Environment();
  unsetenv("TESSALY_ARIA2_SECRET");
  unsetenv("TESSALY_ARIA2_RPC");
  EXPECT_NE(environment.find("PATH="), std::string::npos);  // the environment was written
  EXPECT_EQ(environment.find("TESSALY_ARIA2_SECRET"), std::string::npos);
  EXPECT_EQ(environment.find("s3cret-of-the-daemon"), std::string::npos);
  EXPECT_EQ(environment.find("pa55word"), std::string::npos);
}

void StoreStartPage(const std::filesystem::path& config, const std::string& page) {
  const auto dir =
      config / "tessaly/registry/HKEY_CURRENT_USER/Software/Microsoft/Internet Explorer/Main";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "Start Page") << page;
}

struct SponsorCase {
  const char* name;
  bool checked;
  const char* startPage;  // nullptr: no value stored
  bool opened;
};

void PrintTo(const SponsorCase& row, std::ostream* out) { *out << row.name; }

class ShutdownTest : public TessalyWindowTest, public ::testing::WithParamInterface<SponsorCase> {};

TEST_P(ShutdownTest, OpensSponsorPageOnlyWhenAsked) {
  const SponsorCase& c = GetParam();
  testing::RecordingOpener opener;
  if (c.startPage != nullptr) StoreStartPage(config, c.startPage);
  Control<QCheckBox>(kSponsorCheckBox)->setChecked(c.checked);
  program->Window().close();
  EXPECT_EQ(programEnded.load(), 1);
  EXPECT_EQ(opener.OpenedAfterSettling(), c.opened ? "http://127.0.0.1:1/sponsor\n" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShutdownTest,
    ::testing::Values(SponsorCase{"unchecked", false, "http://elsewhere/", false},
                      SponsorCase{"startsThere", true, "http://127.0.0.1:1/sponsor", false},
                      SponsorCase{"trailingSlashDiffers", true, "http://127.0.0.1:1/sponsor/",
                                  true},
                      SponsorCase{"caseDiffers", true, "http://127.0.0.1:1/SPONSOR", true},
                      SponsorCase{"noStartPage", true, nullptr, true}),
    [](const auto& info) { return info.param.name; });

// A service that never answers.
class StalledServiceTest : public TessalyWindowTest {
 protected:
  std::string ServiceHost() override { return "127.0.0.1:" + std::to_string(stalled.Port()); }
  testing::LoopbackServer stalled{
      [](const testing::RecordedRequest&, testing::Connection& connection) {
        connection.Stall(std::chrono::seconds(30));
      }};
};

TEST_F(StalledServiceTest, ClosingWhileAStepWaitsEndsAtOnceAndTheStepNeverWrites) {
  Control<QCheckBox>(kSponsorCheckBox)->setChecked(false);
  testing::PressKey(Control<QLineEdit>(kCaptchaBox), Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return !stalled.Requests().empty(); }));
  const QString before = Caption();
  const auto start = std::chrono::steady_clock::now();
  program->Window().close();
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            testing::Scaled(std::chrono::milliseconds(200)));
  EXPECT_EQ(programEnded.load(), 1);
  // The stopped step gave up its request; nothing of it reaches the window or the state.
  EXPECT_TRUE(WaitUntil([] { return RunningRequestWorkers() == 0; }, std::chrono::seconds(2)));
  WaitUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(Caption(), before);
  EXPECT_EQ(program->State().Get(Field::pageUrl), Text());
}

TEST_F(StalledServiceTest, ProgramExitsWithCodeZeroWithoutWaitingForTheNetwork) {
  // The child runs this test afresh, with its own server and application.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EXIT(
      {
        TessalyWindow real(testing::SettingsFor(ServiceHost()), [] { EndProgram(); });
        real.Window().show();
        testing::PressKey(Find<QLineEdit>(real.Window(), kCaptchaBox), Qt::Key_Return);
        WaitUntil([&] { return !stalled.Requests().empty(); });
        real.Window().close();
        std::_Exit(3);  // not reached when the shutdown ends the program
      },
      ::testing::ExitedWithCode(0), "");
  // The request would wait 60 seconds and the server stalls for 30.
  EXPECT_LT(std::chrono::steady_clock::now() - start, testing::Scaled(std::chrono::seconds(10)));
}

}  // namespace
}  // namespace tessaly
