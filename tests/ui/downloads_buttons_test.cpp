// The downloads window's buttons, rows and workers, against a stand-in for
// aria2 that can put a download in any state at once, and one real aria2c.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/aria2_daemon.h"
#include "tests/support/loopback_server.h"
#include "tests/ui/fake_aria2.h"
#include "tests/ui/ui_test_support.h"
#include "ui/downloads_window.h"
#include "web/thread.h"

namespace tessaly {
namespace {

using testing::FakeAria2;
using testing::WaitUntil;

const char* const kPause = "暂停";
const char* const kResume = "继续";
const char* const kRemove = "删除";
const char* const kTellStatus = "aria2.tellStatus";

// Processes the window's events for the (scaled) time.
void Pump(std::chrono::milliseconds time) {
  // The condition is never true, so WaitUntil runs for its whole time; the false it ends with is
  // expected and ignored.
  WaitUntil([] { return false; }, time);
}

HandoffRecord Record(const std::string& address) {
  HandoffRecord record;
  record.address = address;
  record.referer = "http://files.localhost/page";
  record.userAgent = "Tessaly-test";
  record.fileName = "file.bin";
  return record;
}

class DownloadsWindowTest : public ::testing::Test {
 protected:
  void Open(const std::string& rpcUrl, const std::string& secret = "s3cret") {
    window = std::make_unique<DownloadsWindow>(Aria2Endpoint{rpcUrl, secret, ""});
    window->resize(800, 300);
    window->show();
  }
  void Send() { window->Send(Record("http://files.localhost/file.bin")); }

  QTableView* Table() { return window->findChild<QTableView*>(); }
  // Looks a button up by the caption it shows and gives null when none matches. Callers use the
  // result directly, so the captions at the top of the file have to stay equal to the window's.
  QPushButton* Button(const char* caption) {
    for (QPushButton* button : window->findChildren<QPushButton*>())
      if (button->text() == QString::fromUtf8(caption)) return button;
    return nullptr;
  }
  QString State(int row = 0) { return window->CellText(row, DownloadsWindow::kState); }
  QString StateTip(int row = 0) { return window->CellTip(row, DownloadsWindow::kState); }
  // Counts requests, not calls: one refresh that asks about several downloads counts once.
  int Refreshes() { return fake->RequestsWith(kTellStatus); }
  // The calls sent after the first `from`, without the refreshes.
  std::vector<std::string> ActionsSince(std::size_t from) {
    const std::vector<std::string> calls = fake->Calls();
    std::vector<std::string> actions;
    for (std::size_t i = from; i < calls.size(); ++i)
      if (calls[i] != kTellStatus) actions.push_back(calls[i]);
    return actions;
  }

  // A worker still winding down would count as the next test's.
  void TearDown() override {
    // The window has to go first, since its end is what stops its workers; the wait after it gives
    // them up to two seconds and does not fail the test when that runs out.
    window.reset();
    WaitUntil([&] { return RunningThreads() <= threadsBefore; }, std::chrono::seconds(2));
  }

  const int threadsBefore = RunningThreads();
  std::unique_ptr<FakeAria2> fake = std::make_unique<FakeAria2>();
  std::unique_ptr<DownloadsWindow> window;  // goes before the stand-in
};

// One row's whole course: the state it starts in, what is offered, the button pressed and what is
// left afterwards. The name becomes part of the test's name, so it must be unique and hold only
// letters and digits.
struct ButtonCase {
  const char* name;
  const char* state;              // the download's state in aria2; "" when aria2 refused it
  const char* shown;              // the state cell once refreshed
  bool pause, resume, remove;     // offered with the row selected
  const char* click;              // the button pressed
  std::vector<std::string> rpcs;  // the calls it sends
  const char* after;              // the state cell afterwards; null when the row goes
  const char* inAria2;            // the download's state in aria2 afterwards; "" when forgotten
};

// GoogleTest finds this overload by the argument's type and prints the name for a parameter
// instead of its raw bytes.
void PrintTo(const ButtonCase& c, std::ostream* out) { *out << c.name; }

class DownloadsButtonsTest : public DownloadsWindowTest,
                             public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(DownloadsButtonsTest, OfferedByTheRowsStateAndSendTheirCall) {
  const ButtonCase& c = GetParam();
  // Chosen before the window sends anything, because the answer to the hand-off decides the row's
  // first state. A refused download gets no gid.
  if (*c.state == '\0')
    fake->RefuseAdding("No URI to download.");
  else
    fake->SetNewState(c.state);
  Open(fake->RpcUrl());
  Send();
  // Compares the whole cell, so the failed case must spell out aria2's message after the state
  // word.
  ASSERT_TRUE(WaitUntil([&] { return State() == QString::fromUtf8(c.shown); }))
      << State().toStdString();
  // Read now because the row may be gone after the click; it is empty for the refused download.
  const std::string gid = window->Gid(0);

  // Nothing selected: nothing offered.
  for (const char* caption : {kPause, kResume, kRemove})
    EXPECT_FALSE(Button(caption)->isEnabled()) << caption;
  Table()->selectRow(0);
  EXPECT_EQ(Button(kPause)->isEnabled(), c.pause);
  EXPECT_EQ(Button(kResume)->isEnabled(), c.resume);
  EXPECT_EQ(Button(kRemove)->isEnabled(), c.remove);

  // Taken just before the click, so that the call which handed the download over is not counted
  // among the button's.
  const std::size_t before = fake->Calls().size();
  Button(c.click)->click();
  // A null after means the row itself must disappear, so there is no cell left to compare.
  if (c.after == nullptr) {
    ASSERT_TRUE(WaitUntil([&] { return window->RowCount() == 0; }));
  } else {
    ASSERT_TRUE(WaitUntil([&] { return State() == QString::fromUtf8(c.after); }))
        << State().toStdString();
  }
  // There is no further wait here: by the time the row has changed or gone, all its calls must
  // have been received, and in this order. For a removed active download that means aria2.remove
  // first and aria2.removeDownloadResult second.
  EXPECT_EQ(ActionsSince(before), c.rpcs);
  // Without a gid there is no download in aria2 to look up.
  if (!gid.empty()) {
    EXPECT_EQ(fake->StateOf(gid), c.inAria2);
  }
  EXPECT_TRUE(window->StatusLine().isEmpty()) << window->StatusLine().toStdString();
}

// The cases show how removal depends on the state. An active or paused download takes two calls,
// to stop it and then to forget its result; a finished or failed one takes only the second; one
// that was never accepted takes none.
INSTANTIATE_TEST_SUITE_P(
    Rows, DownloadsButtonsTest,
    ::testing::Values(ButtonCase{"activePaused",
                                 "active",
                                 "下载中",
                                 true,
                                 false,
                                 true,
                                 kPause,
                                 {"aria2.pause"},
                                 "已暂停",
                                 "paused"},
                      // A removed download's result goes too, once aria2 has stopped it.
                      ButtonCase{"activeRemoved",
                                 "active",
                                 "下载中",
                                 true,
                                 false,
                                 true,
                                 kRemove,
                                 {"aria2.remove", "aria2.removeDownloadResult"},
                                 nullptr,
                                 ""},
                      ButtonCase{"waitingPaused",
                                 "waiting",
                                 "等待中",
                                 true,
                                 false,
                                 true,
                                 kPause,
                                 {"aria2.pause"},
                                 "已暂停",
                                 "paused"},
                      ButtonCase{"pausedResumed",
                                 "paused",
                                 "已暂停",
                                 false,
                                 true,
                                 true,
                                 kResume,
                                 {"aria2.unpause"},
                                 "下载中",
                                 "active"},
                      ButtonCase{"pausedRemoved",
                                 "paused",
                                 "已暂停",
                                 false,
                                 true,
                                 true,
                                 kRemove,
                                 {"aria2.remove", "aria2.removeDownloadResult"},
                                 nullptr,
                                 ""},
                      ButtonCase{"finishedRemoved",
                                 "complete",
                                 "完成",
                                 false,
                                 false,
                                 true,
                                 kRemove,
                                 {"aria2.removeDownloadResult"},
                                 nullptr,
                                 ""},
                      ButtonCase{"failedRemoved",
                                 "error",
                                 "出错：Network problem has occurred",
                                 false,
                                 false,
                                 true,
                                 kRemove,
                                 {"aria2.removeDownloadResult"},
                                 nullptr,
                                 ""},
                      ButtonCase{"notHandedOffRemoved",
                                 "",
                                 "没有交给 aria2",
                                 false,
                                 false,
                                 true,
                                 kRemove,
                                 {},
                                 nullptr,
                                 ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(DownloadsWindowTest, EachRowKeepsItsErrorAndTheStatusLineSaysOnlyTheConnection) {
  fake->RefuseAdding("No URI to download.");
  Open(fake->RpcUrl());
  // Measured while the status line is still empty, and compared at the end to prove that a message
  // appearing there does not move the buttons.
  const QPoint pauseAt = Button(kPause)->mapTo(window.get(), QPoint(0, 0));
  Send();
  ASSERT_TRUE(WaitUntil([&] { return State(0) == QString::fromUtf8("没有交给 aria2"); }));
  // Kept to show later that neither another row's success nor a lost connection replaces this
  // row's own error.
  const QString refused = StateTip(0);
  EXPECT_TRUE(refused.contains(QString::fromUtf8("aria2 拒绝了请求：No URI to download.")))
      << refused.toStdString();
  fake->RefuseAdding("");
  // This one is accepted, so the window holds a refused row and an active row when the connection
  // is lost.
  Send();
  ASSERT_TRUE(WaitUntil([&] { return State(1) == QString::fromUtf8("下载中"); }));
  EXPECT_TRUE(window->StatusLine().isEmpty()) << window->StatusLine().toStdString();

  fake.reset();  // aria2 goes away
  ASSERT_TRUE(
      WaitUntil([&] { return window->StatusLine().contains(QString::fromUtf8("连不上 aria2")); }));
  EXPECT_EQ(StateTip(0), refused);
  // With aria2 gone, the row keeps the last state it was told; only the status line speaks of the
  // connection.
  EXPECT_EQ(State(1), QString::fromUtf8("下载中"));
  // The layout takes the new status line: what it posted is run now.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QCoreApplication::processEvents();
  EXPECT_EQ(Button(kPause)->mapTo(window.get(), QPoint(0, 0)), pauseAt);
}

TEST_F(DownloadsWindowTest, StateColumnFitsItsWordsAndTheTipHoldsTheWholeText) {
  fake->SetNewState("error");
  Open(fake->RpcUrl());
  Send();
  ASSERT_TRUE(WaitUntil([&] { return State().startsWith(QString::fromUtf8("出错：")); }));
  EXPECT_EQ(StateTip(), State());
  // Widths are measured in the table's own font, so the check holds whatever font the machine
  // provides. An error message can be of any length, which is why it is not among the words and
  // the tip carries it.
  const QFontMetrics metrics(Table()->font());
  for (const char* word :
       {"正在交给 aria2…", "没有交给 aria2", "下载中", "已暂停", "完成", "aria2 报告了未知的状态"})
    EXPECT_GT(Table()->columnWidth(DownloadsWindow::kState),
              metrics.horizontalAdvance(QString::fromUtf8(word)))
        << word;
}

TEST_F(DownloadsWindowTest, AsksNothingWhileHidden) {
  Open(fake->RpcUrl());
  QSignalSpy refreshed(window.get(), &DownloadsWindow::Refreshed);
  Send();
  ASSERT_TRUE(WaitUntil([&] { return Refreshes() >= 1; }));
  window->hide();
  // A refresh already on its way lands: every one asked has been taken in.
  ASSERT_TRUE(WaitUntil([&] { return refreshed.count() == Refreshes(); }));
  // Read only after the counts agree, so a request sent before hiding cannot pass for one sent
  // while hidden.
  const int asked = Refreshes();
  // Longer than the 1.5 seconds within which a shown window must ask again below, so a refresh
  // that went on while hidden would show up here.
  Pump(std::chrono::milliseconds(2200));
  EXPECT_EQ(Refreshes(), asked);
  window->show();
  EXPECT_TRUE(WaitUntil([&] { return Refreshes() > asked; }, std::chrono::milliseconds(1500)));
}

class DownloadsWorkersTest : public DownloadsWindowTest,
                             public ::testing::WithParamInterface<bool> {};

TEST_P(DownloadsWorkersTest, StopWhenTheWindowClosesOrGoes) {
  const bool destroyed = GetParam();
  const int before = RunningThreads();
  // Has to come before Open: a refresh that gets no answer keeps a worker busy, which is the case
  // where stopping could take long.
  fake->StallRefreshes();
  Open(fake->RpcUrl());
  Send();
  ASSERT_TRUE(WaitUntil([&] { return Refreshes() >= 1; }));
  // Shows that there is a worker to stop; without this the wait below could pass with nothing
  // tested.
  EXPECT_GT(RunningThreads(), before);
  if (destroyed)
    window.reset();
  else
    window->close();
  // Well before the client's own time-out of 5 s.
  EXPECT_TRUE(WaitUntil([&] { return RunningThreads() <= before; }, std::chrono::seconds(2)));
  // After a reset there is no window to show again, so only the closed case goes on.
  if (destroyed) return;
  // Shown again, it asks again.
  window->show();
  EXPECT_TRUE(WaitUntil([&] { return Refreshes() >= 2; }));
}

INSTANTIATE_TEST_SUITE_P(Ends, DownloadsWorkersTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "destroyed" : "closed"; });

// End to end: a finished download removed from a real aria2c.
TEST_F(DownloadsWindowTest, RemovingAFinishedDownloadMakesRealAria2ForgetIt) {
  testing::LoopbackServer files([](const testing::RecordedRequest&, testing::Connection& answer) {
    answer.Respond(200, "seventeen bytes!\n");
  });
  // Declared after the file server, so it is destroyed first and aria2c does not outlive the
  // server it downloads from.
  testing::Aria2Daemon daemon;
  ASSERT_TRUE(daemon.Start());
  Open(daemon.RpcUrl(), daemon.Secret());
  window->Send(Record(files.Url("/file.bin")));
  ASSERT_TRUE(
      WaitUntil([&] { return State() == QString::fromUtf8("完成"); }, std::chrono::seconds(20)))
      << State().toStdString() << " / " << window->StatusLine().toStdString();
  // The gid has to be saved before the removal, because the final question to aria2 needs it and
  // the row will be gone.
  const std::string gid = window->Gid(0);
  Table()->selectRow(0);
  ASSERT_TRUE(Button(kRemove)->isEnabled());
  EXPECT_FALSE(Button(kResume)->isEnabled());
  Button(kRemove)->click();
  ASSERT_TRUE(WaitUntil([&] { return window->RowCount() == 0; }))
      << window->StatusLine().toStdString();
  // A client of its own asks aria2 directly, so the proof does not rest on what the window shows.
  const Aria2Client client(Aria2Endpoint{daemon.RpcUrl(), daemon.Secret(), ""});
  const auto status = client.TellStatuses({{gid}});
  ASSERT_TRUE(status.ok()) << status.error;
  // The request as a whole succeeds even though aria2 no longer knows the gid; that is reported as
  // the state of the one download asked about.
  EXPECT_EQ(status.value->at(0).state, Aria2State::missing);
}

}  // namespace
}  // namespace tessaly
