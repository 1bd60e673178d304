// The window's 发送到 aria2 when the download address answers with a redirect
// to a storage host on 127.0.0.2, another host to every cookie store: the
// file arrives through a real aria2c and the storage host sees no cookie; a
// chain that cannot be followed is refused with the reason in the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <algorithm>
#include <memory>

#include "demo/demo_files.h"
#include "demo/demo_service.h"
#include "demo/storage_host.h"
#include "tests/handoff/redirect_expectations.h"
#include "tests/support/aria2_daemon.h"
#include "tests/support/file_contents.h"
#include "tests/ui/resolve_in_window.h"
#include "tests/ui/ui_test_support.h"
#include "ui/tessaly_window.h"
#include "web/cookie_store.h"
#include "workflow/control_names.h"

namespace tessaly {
namespace {

using namespace controls;
using testing::Find;
using testing::WaitUntil;

class HandoffRedirectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(storage.Start());
    service.SetDownloadsMovedTo(storage.Origin());
    ASSERT_TRUE(service.Start());
    ASSERT_TRUE(daemon.Start());
    ClearCookieStore();
    Settings settings = testing::SettingsFor(service.Host());
    settings.aria2Rpc = Text(daemon.RpcUrl());
    settings.aria2Secret = Text(daemon.Secret());
    settings.downloadDir = Text(daemon.Directory().string());
    program = std::make_unique<TessalyWindow>(settings, [] {});
    program->Window().show();
  }

  // As the user does it: the page, the captcha typed, the addresses, then the
  // plain box's 发送到 aria2.
  void ResolveAndSend(const std::string& fileId) {
    ASSERT_NO_FATAL_FAILURE(testing::ResolveInWindow(program->Window(), service, fileId));
    testing::SendPlainToAria2(program->Window());
  }

  QString Info() { return Find<QLabel>(program->Window(), kInfoLabel)->text(); }

  demo::StorageHost storage;
  demo::DemoService service;
  testing::Aria2Daemon daemon;
  std::unique_ptr<TessalyWindow> program;
};

TEST_F(HandoffRedirectTest, FileArrivesAndTheStorageHostSeesNoCookie) {
  ResolveAndSend("1002");
  ASSERT_NE(program->Handoff().Downloads(), nullptr);
  DownloadsWindow& downloads = *program->Handoff().Downloads();
  ASSERT_TRUE(WaitUntil(
      [&] {
        return downloads.RowCount() == 1 &&
               downloads.CellText(0, DownloadsWindow::kState) == QString::fromUtf8("完成");
      },
      std::chrono::seconds(30)))
      << downloads.StatusLine().toStdString() << daemon.Log();
  const demo::DemoFile& file = *demo::FindDemoFile("1002");
  EXPECT_TRUE(testing::FileContents(daemon.Directory() / file.name) ==
              demo::FileContent(file, 0, file.size));
  testing::ExpectSessionStayedAtService(service, storage, "1002");
}

TEST_F(HandoffRedirectTest, ChainThatLeavesHttpIsRefusedInTheWindow) {
  service.SetDownloadsMovedTo("file://");
  ResolveAndSend("1002");
  const QString refused =
      QString::fromUtf8("没有交给 aria2：下载地址转向了 http、https 以外的地址");
  ASSERT_TRUE(WaitUntil([&] { return Info() == refused; }, std::chrono::seconds(30)))
      << Info().toStdString();
  ASSERT_NE(program->Handoff().Downloads(), nullptr);
  EXPECT_EQ(program->Handoff().Downloads()->RowCount(), 0);
  EXPECT_TRUE(storage.Requests().empty());
}

}  // namespace
}  // namespace tessaly
