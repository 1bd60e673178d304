// A watched clipboard: what another program copies is taken as `tessaly A B …`
// would take the links and the service's pages it holds; anything else, and
// the window's own copies, are not. Real window, offscreen, demo service on
// loopback; a copy made through the clipboard here stands for another
// program's (the desktop test makes it with xclip).
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include "demo/demo_files.h"
#include "demo/demo_service.h"
#include "tests/ui/ui_test_support.h"
#include "ui/tessaly_window.h"
#include "web/cookie_store.h"
#include "workflow/control_names.h"

namespace tessaly {
namespace {

using namespace controls;
using testing::Find;
using testing::WaitUntil;

std::string Thunder(const std::string& address) {
  return "thunder://" + demo::Base64("AA" + address + "ZZ");
}

class ClipboardWatchTest : public ::testing::Test {
 protected:
  void Open(bool watched) {
    ASSERT_TRUE(service.Start());
    Settings settings = testing::SettingsFor(service.Host());
    settings.watchClipboard = watched;
    ClearCookieStore();
    QGuiApplication::clipboard()->clear();
    program = std::make_unique<TessalyWindow>(settings, [] {});
    program->Window().ShowCentred();
  }

  void CopyElsewhere(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  }
  QString Shown(std::string_view box) { return Find<QLineEdit>(program->Window(), box)->text(); }
  QString Caption() { return Find<QLabel>(program->Window(), kInfoLabel)->text(); }
  std::string Page(const std::string& id) { return "http://" + service.Host() + "/file/" + id; }
  int PagesAsked() { return service.RequestsReceived("/file/1001"); }
  QAction* WatchEntry(QMenu& menu) { return menu.findChild<QAction*>("watchClipboard"); }

  demo::DemoService service;
  std::unique_ptr<TessalyWindow> program;
};

TEST_F(ClipboardWatchTest, ALinkFillsTheBoxesAPageAsksForItsCaptchaOthersDoNothing) {
  Open(true);
  // Another site's page and prose: nothing; the link after them is the sign
  // that they were seen.
  CopyElsewhere("http://bbs.example.com/file/1001 好资源");
  CopyElsewhere("http://" + service.Host() + "/about");
  const std::string plain = "http://a.example/x.rar";
  CopyElsewhere(Thunder(plain));
  ASSERT_TRUE(WaitUntil([&] { return Shown(kPlainBox).toStdString() == plain; }));
  // A link's arrival shows it in the page box, as on every other path.
  EXPECT_EQ(Shown(kPageAddressBox).toStdString(), Thunder(plain));
  EXPECT_EQ(service.SessionsIssued(), 0);

  EXPECT_EQ(program->Clipboard().TextsTaken(), 3);

  // The window's own copies (a double click on the Thunder box, the copied
  // command) are not taken back.
  testing::DoubleClick(Find<QLineEdit>(program->Window(), kThunderBox));
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), Thunder(plain));
  program->Handoff().OnCopyCommand(kPlainBox, ShellProgram::curl);
  EXPECT_NE(QGuiApplication::clipboard()->text().indexOf("curl"), -1);
  QCoreApplication::processEvents();
  EXPECT_EQ(program->Clipboard().TextsTaken(), 3);
  EXPECT_TRUE(Caption().startsWith(QString::fromUtf8("已经成功复制 curl 命令")));

  CopyElsewhere("下载页：" + Page("1001") + " 提取码 abcd");
  ASSERT_TRUE(WaitUntil(
      [&] { return !Find<QLabel>(program->Window(), kCaptchaPicture)->pixmap().isNull(); }));
  EXPECT_EQ(Shown(kPageAddressBox).toStdString(), Page("1001"));
  EXPECT_EQ(PagesAsked(), 1);
}

TEST_F(ClipboardWatchTest, SeveralMakeAQueue) {
  Open(true);
  CopyElsewhere(Page("1001") + "\n" + Page("1002") + "\nhttp://bbs.example.com/file/9\n" +
                Page("1003"));
  ASSERT_TRUE(WaitUntil([&] { return program->Walker().Queue().Size() == 3; }));
  EXPECT_EQ(program->Walker().Queue().At(2).address.address, Page("1003"));
}

TEST_F(ClipboardWatchTest, OffUntilTheMenuEntryTurnsItOn) {
  Open(false);
  const std::unique_ptr<QMenu> menu(program->Window().PageAddressMenu());
  QAction* entry = WatchEntry(*menu);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->text(), QString::fromUtf8("监视剪贴板"));
  EXPECT_TRUE(entry->isCheckable());
  EXPECT_FALSE(entry->isChecked());

  CopyElsewhere(Thunder("http://a.example/off.rar"));
  QCoreApplication::processEvents();
  EXPECT_EQ(Shown(kPlainBox), QString());

  entry->trigger();
  EXPECT_TRUE(program->Clipboard().On());
  CopyElsewhere(Thunder("http://a.example/on.rar"));
  ASSERT_TRUE(WaitUntil([&] { return Shown(kPlainBox) == "http://a.example/on.rar"; }));
  const std::unique_ptr<QMenu> again(program->Window().PageAddressMenu());
  EXPECT_TRUE(WatchEntry(*again)->isChecked());
}

}  // namespace
}  // namespace tessaly
