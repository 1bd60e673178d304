// The window taking an address from outside: `tessaly ADDRESS`, a second
// start's hand-over and a drop all go through the intake; a link pasted into
// the page address box too. Real window, offscreen, demo service on loopback.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <optional>

#include "demo/demo_files.h"
#include "demo/demo_service.h"
#include "tests/ui/ui_test_support.h"
#include "ui/tessaly_window.h"
#include "web/cookie_store.h"
#include "web/thread.h"
#include "workflow/control_names.h"

namespace tessaly {
namespace {

using namespace controls;
using testing::Find;
using testing::WaitUntil;

constexpr const char* kConfirmation = "/guest_loginV2.php";

// Built here from the wrappers' definitions, not by the code under test.
std::string Thunder(const std::string& address) {
  return "thunder://" + demo::Base64("AA" + address + "ZZ");
}
std::string Flashget(const std::string& address) {
  return "flashget://" + demo::Base64("[FLASHGET]" + address + "[FLASHGET]");
}
std::string Qq(const std::string& address) { return "qqdl://" + demo::Base64(address); }

class AddressIntakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.Start());
    program = std::make_unique<TessalyWindow>(testing::SettingsFor(service.Host()), [] {});
    ClearCookieStore();
    QGuiApplication::clipboard()->clear();
    program->Window().ShowCentred();
  }

  template <typename Widget>
  Widget* Control(std::string_view name) {
    return Find<Widget>(program->Window(), name);
  }
  QString Shown(std::string_view box) { return Control<QLineEdit>(box)->text(); }
  QString Caption() { return Control<QLabel>(kInfoLabel)->text(); }
  bool PictureShown() { return !Control<QLabel>(kCaptchaPicture)->pixmap().isNull(); }
  std::string Origin() { return "http://" + service.Host(); }
  std::string PlainOf(const std::string& id) {
    return demo::PlainAddress(Origin(), *demo::FindDemoFile(id));
  }
  void RunWholeRetrieval(const std::string& id) {
    const std::string earlier = service.LastCaptchaCode();
    Control<QLineEdit>(kPageAddressBox)->setText(QString::fromStdString(Origin() + "/file/" + id));
    Control<QPushButton>(kGetCaptchaButton)->click();
    // A new captcha, not the one an earlier retrieval left showing.
    ASSERT_TRUE(WaitUntil([&] { return service.LastCaptchaCode() != earlier && PictureShown(); }));
    Control<QLineEdit>(kCaptchaBox)->setText(QString::fromStdString(service.LastCaptchaCode()));
    Control<QPushButton>(kGetAddressButton)->click();
    ASSERT_TRUE(WaitUntil([&] { return !Shown(kPlainBox).isEmpty(); }));
  }
  QString CopiedCurl(std::string_view box) {
    QGuiApplication::clipboard()->clear();
    program->Handoff().OnCopyCommand(box, ShellProgram::curl);
    return QGuiApplication::clipboard()->text();
  }
  // A drop of the data on the window, as the desktop delivers it; whether the
  // window accepted the drag.
  bool Drop(QMimeData& data) {
    QWidget& window = program->Window();
    const QPoint at(300, 20);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    return drop.isAccepted();
  }

  demo::DemoService service;
  std::unique_ptr<TessalyWindow> program;
};

TEST_F(AddressIntakeTest, LinksFillTheThreeBoxesOrSayWhyNot) {
  const std::string plain = PlainOf("1001");
  const std::string gbkName = "http://127.0.0.1:1/f/\xD6\xD0\xCE\xC4.zip";  // 中文.zip in GBK
  struct Row {
    const char* name;
    std::string link;
    std::optional<std::string> carried;  // the plain address, as the tool requests it
    std::string wrapped;                 // what the Thunder and FlashGet forms wrap
    const char* caption;                 // how the information label starts
  };
  const Row rows[] = {
      {"thunder", Thunder(plain), plain, plain, "已解开迅雷链接：http://"},
      {"upper-case qqdl, browser's slash", "QQDL://" + demo::Base64(plain) + "/", plain, plain,
       "已解开QQ 旋风链接：http://"},
      {"nested", Thunder(Flashget(plain)), plain, plain, "已解开迅雷里的快车链接：http://"},
      {"GBK name", Thunder(gbkName), "http://127.0.0.1:1/f/%D6%D0%CE%C4.zip", gbkName,
       "已解开迅雷链接：http://127.0.0.1:1/f/中文.zip"},
      {"file inside", Thunder("file:///etc/passwd"), std::nullopt, "",
       "没有打开这个链接：链接里的地址不是 http、https 或 ftp 地址"},
      {"javascript inside", Qq("javascript:alert(1)"), std::nullopt, "",
       "没有打开这个链接：链接里的地址不是 http、https 或 ftp 地址"},
      {"line break inside", Thunder("http://a.example/x\r\nHost: b"), std::nullopt, "",
       "没有打开这个链接：链接里的地址含有控制字符"},
      {"not Base64", "thunder://%%%***", std::nullopt, "",
       "没有打开这个链接：链接不是有效的 Base64 编码"},
      {"markers missing", "thunder://" + demo::Base64(plain), std::nullopt, "",
       "没有打开这个链接：链接缺少迅雷或快车的首尾标记"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Boxes filled before, so that a refusal is seen to empty them.
    program->Intake().Take(Thunder("http://127.0.0.1:1/before.zip"));
    program->Intake().Take("  " + row.link + "\n");
    EXPECT_TRUE(Caption().startsWith(QString::fromUtf8(row.caption))) << Caption().toStdString();
    if (!row.carried) {
      EXPECT_TRUE(Shown(kPlainBox).isEmpty());
      EXPECT_TRUE(Shown(kThunderBox).isEmpty());
      EXPECT_TRUE(Shown(kFlashgetBox).isEmpty());
      EXPECT_FALSE(program->Handoff().CanHandOff(kPlainBox));
      continue;
    }
    EXPECT_EQ(Shown(kPlainBox).toStdString(), *row.carried);
    EXPECT_EQ(Shown(kThunderBox).toStdString(), Thunder(row.wrapped));
    EXPECT_EQ(Shown(kFlashgetBox).toStdString(), Flashget(row.wrapped));
    // A double click copies what the box shows.
    testing::DoubleClick(Control<QLineEdit>(kPlainBox));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), *row.carried);
  }
  EXPECT_EQ(service.SessionsIssued(), 0) << "a link is decoded, never fetched";
}

TEST_F(AddressIntakeTest, PageAddressStartsTheCaptchaStep) {
  const std::string page = Origin() + "/file/1001";
  program->Intake().Take(" " + page + "\n");
  EXPECT_EQ(Shown(kPageAddressBox).toStdString(), page);
  ASSERT_TRUE(WaitUntil([&] { return PictureShown(); }));
  EXPECT_EQ(service.SessionsIssued(), 1);
  EXPECT_FALSE(Control<QPushButton>(kGetCaptchaButton)->isEnabled());
  EXPECT_TRUE(Control<QPushButton>(kGetAddressButton)->isEnabled());
}

// The rule tessaly-cli takes its addresses by: one without a scheme goes into
// the box as written (the request adds "http://"), and a refusal says why.
TEST_F(AddressIntakeTest, AddressWithoutSchemeIsTakenAsWrittenAndOthersAreRefusedWithTheirReason) {
  const std::string page = service.Host() + "/file/1001";
  program->Intake().Take(page + "\n");
  EXPECT_EQ(Shown(kPageAddressBox).toStdString(), page);
  ASSERT_TRUE(WaitUntil([&] { return PictureShown(); }));
  EXPECT_EQ(service.RequestsReceived("/file/1001"), 1);

  const struct {
    std::string address;
    const char* caption;
  } refused[] = {
      {"files/file/1001", "没有打开这个地址：地址里没有主机名"},
      {"http://a.example:x/file/1001", "没有打开这个地址：地址里没有主机名"},
      {"http://a.example/\xFF", "没有打开这个地址：地址不是有效的 UTF-8 文本"},
      {"ftp://a.example/file/1001",
       "没有打开这个链接：这不是下载页面地址，也不是迅雷、快车或 QQ 旋风链接"},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.caption);
    program->Intake().Take(row.address);
    EXPECT_EQ(Caption(), QString::fromUtf8(row.caption));
    EXPECT_EQ(Shown(kPageAddressBox).toStdString(), page);
  }
  EXPECT_EQ(service.SessionsIssued(), 1) << "a refused address is never fetched";
}

TEST_F(AddressIntakeTest, PastedLinkIsTakenInsteadOfFetched) {
  const std::string plain = PlainOf("1002");
  Control<QLineEdit>(kPageAddressBox)->setText(QString::fromStdString(Thunder(plain) + " "));
  Control<QPushButton>(kGetCaptchaButton)->click();
  EXPECT_EQ(Shown(kPlainBox).toStdString(), plain);
  EXPECT_EQ(Shown(kThunderBox).toStdString(), Thunder(plain));
  // No step started: the buttons stay as they were, and the service saw nothing.
  EXPECT_TRUE(Control<QPushButton>(kGetCaptchaButton)->isEnabled());
  EXPECT_FALSE(Control<QPushButton>(kGetAddressButton)->isEnabled());
  EXPECT_FALSE(program->Window().Busy());
  EXPECT_EQ(service.SessionsIssued(), 0);
}

TEST_F(AddressIntakeTest, LinkBoxesHandOffWithoutCookieOrRefererUntilTheNextRetrieval) {
  RunWholeRetrieval("1001");
  const QString afterRetrieval = CopiedCurl(kPlainBox);
  ASSERT_TRUE(afterRetrieval.contains(QStringLiteral("Referer: "))) << afterRetrieval.toStdString();
  ASSERT_TRUE(afterRetrieval.contains(QStringLiteral("Cookie: "))) << afterRetrieval.toStdString();

  // The same file's address, now from a link: the session's cookie and page
  // are no part of it.
  const std::string plain = PlainOf("1001");
  program->Intake().Take(Thunder(plain));
  for (std::string_view box : {kPlainBox, kThunderBox, kFlashgetBox}) {
    const QString command = CopiedCurl(box);
    EXPECT_TRUE(command.contains(QString::fromStdString(plain))) << command.toStdString();
    EXPECT_FALSE(command.contains(QStringLiteral("Referer"))) << command.toStdString();
    EXPECT_FALSE(command.contains(QStringLiteral("Cookie"))) << command.toStdString();
  }

  RunWholeRetrieval("1002");
  const QString again = CopiedCurl(kPlainBox);
  EXPECT_TRUE(again.contains(QStringLiteral("Referer: "))) << again.toStdString();
  EXPECT_TRUE(again.contains(QStringLiteral("Cookie: "))) << again.toStdString();
}

TEST_F(AddressIntakeTest, ALinkTakenWhileAnAddressStepWaitsKeepsTheBoxes) {
  Control<QLineEdit>(kPageAddressBox)->setText(QString::fromStdString(Origin() + "/file/1001"));
  Control<QPushButton>(kGetCaptchaButton)->click();
  ASSERT_TRUE(WaitUntil([&] { return PictureShown(); }));
  Control<QLineEdit>(kCaptchaBox)->setText(QString::fromStdString(service.LastCaptchaCode()));
  service.SetAnswerDelay(testing::Scaled(std::chrono::milliseconds(300)));
  Control<QPushButton>(kGetAddressButton)->click();  // its answer comes late
  // The confirmation is at the service, its answer not yet sent.
  ASSERT_TRUE(WaitUntil([&] { return service.RequestsReceived(kConfirmation) == 1; }));
  ASSERT_EQ(service.RequestsAnswered(kConfirmation), 0);

  const std::string plain = "http://127.0.0.1:1/from-a-link.zip";
  program->Intake().Take(Thunder(plain));
  EXPECT_TRUE(Control<QPushButton>(kGetCaptchaButton)->isEnabled());
  EXPECT_FALSE(Control<QPushButton>(kGetAddressButton)->isEnabled());
  // After the late answer, with every step ended and what they posted to the
  // window handled: the stopped step wrote nothing.
  ASSERT_TRUE(WaitUntil(
      [&] { return service.RequestsAnswered(kConfirmation) == 1 && RunningThreads() == 0; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(Shown(kPlainBox).toStdString(), plain);
  EXPECT_TRUE(Caption().startsWith(QString::fromUtf8("已解开迅雷链接：")))
      << Caption().toStdString();
  testing::DoubleClick(Control<QLineEdit>(kPlainBox));
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), plain);
}

// However a link comes, it replaces the retrieval under way in the same way:
// the page box shows the link, the old captcha, its picture and the code
// typed for it are gone, and the buttons wait for a captcha request.
TEST_F(AddressIntakeTest, ALinkClearsTheSameOnEveryPath) {
  enum class Path { commandLineOrSecondStart, drop, pageAddressBox };
  for (const Path path : {Path::commandLineOrSecondStart, Path::drop, Path::pageAddressBox}) {
    SCOPED_TRACE(static_cast<int>(path));
    const std::string earlier = service.LastCaptchaCode();
    Control<QLineEdit>(kPageAddressBox)->setText(QString::fromStdString(Origin() + "/file/1002"));
    Control<QPushButton>(kGetCaptchaButton)->click();
    ASSERT_TRUE(WaitUntil([&] { return service.LastCaptchaCode() != earlier && PictureShown(); }));
    Control<QLineEdit>(kCaptchaBox)->setText(QStringLiteral("code for the old page"));

    const std::string plain = PlainOf("1001");
    const std::string link = Thunder(plain);
    QMimeData dropped;
    switch (path) {
      case Path::commandLineOrSecondStart:
        program->Intake().Take(link);
        break;
      case Path::drop:
        dropped.setText(QString::fromStdString(link));
        ASSERT_TRUE(Drop(dropped));
        break;
      case Path::pageAddressBox:
        // The get-captcha button waits for the code now: a press on the
        // picture asks for a captcha all the same.
        Control<QLineEdit>(kPageAddressBox)->setText(QString::fromStdString(link));
        testing::Press(Control<QLabel>(kCaptchaPicture), Qt::LeftButton);
        break;
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(Shown(kPageAddressBox).toStdString(), Thunder(plain));
    EXPECT_TRUE(Shown(kCaptchaBox).isEmpty());
    EXPECT_FALSE(PictureShown());
    EXPECT_EQ(Shown(kPlainBox).toStdString(), plain);
    EXPECT_TRUE(Control<QPushButton>(kGetCaptchaButton)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(kGetAddressButton)->isEnabled());
  }
  EXPECT_EQ(service.RequestsReceived(kConfirmation), 0);
}

TEST_F(AddressIntakeTest, DropsOfLinksAndAddressesAreTakenAndOtherTextIsNot) {
  const std::string plain = PlainOf("1003");
  QMimeData link;
  link.setText(QString::fromStdString(Thunder(plain) + "\nsecond line"));
  ASSERT_TRUE(Drop(link));
  EXPECT_EQ(Shown(kPlainBox).toStdString(), plain);

  QMimeData word;
  word.setText(QStringLiteral("just words"));
  EXPECT_FALSE(Drop(word));
  EXPECT_EQ(Shown(kPlainBox).toStdString(), plain);
  // An edit box takes no drop of its own: a dropped link is never inserted there.
  EXPECT_FALSE(Control<QLineEdit>(kPageAddressBox)->acceptDrops());

  // A file manager or a browser's address bar may give a URL list alone.
  QMimeData urls;
  urls.setUrls({QUrl(QString::fromStdString(Origin() + "/file/1003"))});
  ASSERT_TRUE(Drop(urls));
  EXPECT_EQ(Shown(kPageAddressBox).toStdString(), Origin() + "/file/1003");
  EXPECT_TRUE(WaitUntil([&] { return PictureShown(); }));
}

}  // namespace
}  // namespace tessaly
