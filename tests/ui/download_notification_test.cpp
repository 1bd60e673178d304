// A desktop notification as a download the window handed to aria2 finishes
// or fails, with the downloads window hidden or closed: against a real
// aria2c and a stand-in notification service on a private session bus
// (run under dbus-run-session); with no service on that bus, and with no bus
// at all (a bus address where nothing listens), nothing shows, nothing is
// said and nothing waits.
#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "tests/support/aria2_daemon.h"
#include "tests/support/loopback_server.h"
#include "tests/ui/notification_stand_in.h"
#include "tests/ui/ui_test_support.h"
#include "ui/desktop_notification.h"
#include "ui/downloads_window.h"

namespace tessaly {
namespace {

using testing::NotifyCall;
using testing::WaitUntil;

// What Qt says of D-Bus while the test runs: a failed or refused
// notification must leave no line of its own.
QStringList& QtMessages() {
  static QStringList messages;
  return messages;
}

void KeepDBusMessages(QtMsgType, const QMessageLogContext& context, const QString& text) {
  const QString category = QString::fromLatin1(context.category ? context.category : "");
  if (category.startsWith(QStringLiteral("qt.dbus")) ||
      text.contains(QStringLiteral("dbus"), Qt::CaseInsensitive) ||
      text.contains(QStringLiteral("d-bus"), Qt::CaseInsensitive) ||
      text.contains(QStringLiteral("notif"), Qt::CaseInsensitive))
    QtMessages().push_back(text);
}

class DownloadNotificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QtMessages().clear();
    previous = qInstallMessageHandler(KeepDBusMessages);
    ASSERT_TRUE(daemon.Start()) << daemon.Log();
    window = std::make_unique<DownloadsWindow>(Aria2Endpoint{daemon.RpcUrl(), daemon.Secret(), ""});
  }
  void TearDown() override {
    window.reset();
    qInstallMessageHandler(previous);
  }

  void Send(const std::string& path, const std::string& name) {
    HandoffRecord record;
    record.address = files.Url(path);
    record.fileName = name;
    window->Send(record);
  }
  // Shows the window and waits until its rows show these states, in order.
  bool RowsShow(const std::vector<const char*>& states) {
    window->show();
    return WaitUntil([&] {
      if (window->RowCount() != static_cast<int>(states.size())) return false;
      for (int row = 0; row < window->RowCount(); ++row)
        if (!window->CellText(row, DownloadsWindow::kState)
                 .startsWith(QString::fromUtf8(states[row])))
          return false;
      return true;
    });
  }

  QtMessageHandler previous = nullptr;
  testing::LoopbackServer files{
      [](const testing::RecordedRequest& request, testing::Connection& c) {
        if (request.target == "/ok.bin")
          c.Respond(200, "a file's bytes\n");
        else
          c.Respond(404, "no such file\n");
      }};
  testing::Aria2Daemon daemon;
  std::unique_ptr<DownloadsWindow> window;
};

TEST_F(DownloadNotificationTest, EndsOfAClosedWindowsDownloadsReachTheDesktopOnceEach) {
  testing::NotificationStandIn service;
  ASSERT_TRUE(service.Serving());
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.tessaly.Tessaly"));
  window->show();
  window->close();
  // A name the service could read as markup is sent as text.
  Send("/ok.bin", "<b>a&b</b>.bin");
  Send("/gone.bin", "gone.bin");
  ASSERT_TRUE(WaitUntil([&] { return service.Calls().size() >= 2; }, std::chrono::seconds(20)));

  const auto& calls = service.Calls();
  const auto finished = std::find_if(calls.begin(), calls.end(), [](const NotifyCall& call) {
    return call.summary == QString::fromUtf8("下载完成");
  });
  const auto failed = std::find_if(calls.begin(), calls.end(), [](const NotifyCall& call) {
    return call.summary == QString::fromUtf8("下载出错");
  });
  ASSERT_NE(finished, calls.end());
  ASSERT_NE(failed, calls.end());
  EXPECT_EQ(finished->body, QStringLiteral("&lt;b&gt;a&amp;b&lt;/b&gt;.bin"));
  EXPECT_EQ(failed->body, QStringLiteral("gone.bin"));
  EXPECT_EQ(finished->appIcon, QStringLiteral("io.github.tessaly.Tessaly"));
  EXPECT_EQ(finished->hints.value(QStringLiteral("desktop-entry")).toString(),
            QStringLiteral("io.github.tessaly.Tessaly"));

  // Shown again, the window learns the same ends from its refresh: no
  // second word of either.
  ASSERT_TRUE(RowsShow({"完成", "出错"}));
  EXPECT_EQ(service.Calls().size(), 2u);
  EXPECT_TRUE(QtMessages().isEmpty()) << QtMessages().join('\n').toStdString();
}

TEST_F(DownloadNotificationTest, AnotherClientsDownloadsSayNothing) {
  testing::NotificationStandIn service;
  ASSERT_TRUE(service.Serving());
  Send("/ok.bin", "ours.bin");
  ASSERT_TRUE(WaitUntil([&] { return service.Calls().size() == 1; }, std::chrono::seconds(20)));
  // Another client's download on the same aria2 ends, as aria2 announces.
  const Aria2Client other(Aria2Endpoint{daemon.RpcUrl(), daemon.Secret(), ""});
  HandoffRecord theirs;
  theirs.address = files.Url("/ok.bin");
  theirs.fileName = "theirs.bin";
  const auto gid = other.AddUri(theirs);
  ASSERT_TRUE(gid.ok()) << gid.error;
  ASSERT_TRUE(WaitUntil([&] {
    const auto status = other.TellStatuses({{*gid.value}});
    return status.ok() && status.value->front().state == Aria2State::complete;
  }));
  // Ours, sent after theirs ended, is announced after theirs on the same
  // stream: its word is the sign that theirs was heard.
  Send("/ok.bin", "last.bin");
  ASSERT_TRUE(WaitUntil([&] { return service.Calls().size() >= 2; }, std::chrono::seconds(20)));
  ASSERT_EQ(service.Calls().size(), 2u);
  EXPECT_EQ(service.Calls()[0].body, QStringLiteral("ours.bin"));
  EXPECT_EQ(service.Calls()[1].body, QStringLiteral("last.bin"));
}

TEST_F(DownloadNotificationTest, WithoutAServiceOnTheBusTheDownloadEndsAndNothingIsSaid) {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  window->close();
  Send("/ok.bin", "quiet.bin");
  ASSERT_TRUE(RowsShow({"完成"}));
  EXPECT_TRUE(QtMessages().isEmpty()) << QtMessages().join('\n').toStdString();
}

// Run with a bus address where nothing listens.
TEST(DesktopNotificationWithoutBus, NothingShowsNothingWaitsNothingIsSaid) {
  QtMessages().clear();
  const QtMessageHandler previous = qInstallMessageHandler(KeepDBusMessages);
  ASSERT_FALSE(QDBusConnection::sessionBus().isConnected());
  NotifyDesktop(QStringLiteral("下载完成"), QStringLiteral("a.bin"));
  qInstallMessageHandler(previous);
  EXPECT_TRUE(QtMessages().isEmpty()) << QtMessages().join('\n').toStdString();
}

}  // namespace
}  // namespace tessaly
