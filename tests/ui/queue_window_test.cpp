// A queue of pages worked through in the window: codes typed with Enter only,
// a refused code retried by itself, each file sent to aria2 once as it
// resolved, Ctrl+Shift+C, a second hand-over, a pasted forum post.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <atomic>

#include "demo/demo_files.h"
#include "demo/demo_service.h"
#include "tests/queue/picker_cases.h"
#include "tests/support/file_contents.h"
#include "tests/support/temporary_folder.h"
#include "tests/ui/fake_aria2.h"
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

class QueueWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.Start());
    Settings settings = testing::SettingsFor(service.Host());
    settings.aria2Rpc = Text(aria2.RpcUrl());
    settings.sendAsResolved = true;
    ClearCookieStore();
    QGuiApplication::clipboard()->clear();
    program = std::make_unique<TessalyWindow>(settings, [] {});
    program->Window().ShowCentred();
  }

  std::string Page(const std::string& id) { return "http://" + service.Host() + "/file/" + id; }
  std::string PlainOf(const std::string& id) {
    return demo::PlainAddress("http://" + service.Host(), *demo::FindDemoFile(id));
  }
  const QueueEntry& Entry(std::size_t row) { return program->Walker().Queue().At(row); }
  QLineEdit* CaptchaBox() { return Find<QLineEdit>(program->Window(), kCaptchaBox); }
  int CaptchasDrawn() { return service.RequestsAnswered("/randcodeV2.php"); }

  // Waits for the row's captcha, then types the code where the focus is and
  // presses Enter: all a user does per file.
  // Without a code, the one the service drew.
  void AnswerWith(std::size_t row, std::optional<std::string> code = std::nullopt) {
    ASSERT_TRUE(WaitUntil([&] { return Entry(row).state == EntryState::waitingForCode; }));
    if (!code) code = service.LastCaptchaCode();
    ASSERT_EQ(QApplication::focusWidget(), CaptchaBox());
    ASSERT_EQ(CaptchaBox()->selectedText(), CaptchaBox()->text());
    QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(*code));
    testing::PressKey(QApplication::focusWidget(), Qt::Key_Return);
  }

  demo::DemoService service;
  testing::FakeAria2 aria2;
  std::unique_ptr<TessalyWindow> program;
};

TEST_F(QueueWindowTest, ThreePagesWithEnterOnlyEachSentOnceAsItResolves) {
  program->TakeAddresses({Page("1001"), Page("1002"), Page("1003")});
  ASSERT_NE(program->QueueView(), nullptr);
  EXPECT_TRUE(program->QueueView()->isVisible());
  EXPECT_EQ(program->QueueView()->windowTitle(), QString::fromUtf8("队列 - Tessaly"));

  AnswerWith(0);
  // The first page resolved and went to aria2 before the second was fetched.
  ASSERT_TRUE(WaitUntil([&] { return Entry(1).state == EntryState::waitingForCode; }))
      << static_cast<int>(Entry(0).state) << " " << Entry(0).reason << " / "
      << static_cast<int>(Entry(1).state) << " " << Entry(1).reason;
  EXPECT_EQ(Entry(0).state, EntryState::sentToAria2);
  // The downloads window's worker makes the call once the row is handed to it.
  ASSERT_TRUE(WaitUntil([&] { return aria2.CountOf("aria2.addUri") == 1; }));
  EXPECT_EQ(Find<QLineEdit>(program->Window(), kPageAddressBox)->text(),
            QString::fromStdString(Page("1002")));

  // A wrong code: a new captcha for the same page comes by itself.
  const int drawn = CaptchasDrawn();
  AnswerWith(1, "nope");
  ASSERT_TRUE(WaitUntil([&] {
    return CaptchasDrawn() == drawn + 1 && Entry(1).state == EntryState::waitingForCode;
  }));
  EXPECT_EQ(Entry(1).tries.Used(), 1);
  AnswerWith(1);
  AnswerWith(2);
  ASSERT_TRUE(WaitUntil([&] { return Entry(2).state == EntryState::sentToAria2; }));

  EXPECT_EQ(service.RequestsReceived("/guest_loginV2.php"), 4);  // three right, one wrong
  ASSERT_TRUE(WaitUntil([&] { return aria2.CountOf("aria2.addUri") >= 3; }));
  EXPECT_EQ(aria2.CountOf("aria2.addUri"), 3);
  for (const char* id : {"1001", "1002", "1003"})
    EXPECT_EQ(service.SolvedSession(id).empty(), false) << id;
  for (std::size_t row = 0; row < 3; ++row)
    EXPECT_EQ(program->QueueView()->Model().data(
                  program->QueueView()->Model().index(static_cast<int>(row), QueueModel::kState),
                  Qt::DisplayRole),
              QString::fromUtf8("已发送到 aria2"));

  program->Window().activateWindow();
  QTest::keyClick(program->Window().windowHandle(), Qt::Key_C,
                  Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
            PlainOf("1001") + "\n" + PlainOf("1002") + "\n" + PlainOf("1003") + "\n");

  // A second start's two addresses join the same queue and start at once.
  const auto answers = program->TakeAddresses({Page("1004"), Page("1001")});
  EXPECT_EQ(answers.size(), 2u);
  ASSERT_EQ(program->Walker().Queue().Size(), 4u);  // 1001 is queued already
  AnswerWith(3);
  ASSERT_TRUE(WaitUntil([&] { return Entry(3).state == EntryState::sentToAria2; }));
  ASSERT_TRUE(WaitUntil([&] { return aria2.CountOf("aria2.addUri") >= 4; }));
  EXPECT_EQ(aria2.CountOf("aria2.addUri"), 4);

  // The aria2 input file, written off the window's thread: the four files in
  // queue order (a real aria2c reads one in the hand-off's tests).
  const testing::TemporaryFolder folder;
  const std::string path = (folder.Path() / "queue-input.txt").string();
  std::optional<Aria2InputSave> saved;
  program->QueueView()->SaveInputFile(path, [&](const Aria2InputSave& save) { saved = save; });
  ASSERT_TRUE(WaitUntil([&] { return saved.has_value(); }));
  EXPECT_EQ(saved->error, "");
  EXPECT_EQ(saved->written, 4u);
  const std::string text = testing::FileContents(path);
  std::size_t from = 0;
  for (const char* id : {"1001", "1002", "1003", "1004"}) {
    from = text.find(PlainOf(id) + "\n", from);
    EXPECT_NE(from, std::string::npos) << id << "\n" << text;
  }
}

// Without aria2 the next page starts as soon as the one before resolved: the
// thread that sent the code goes on into the next page's captcha step, and
// the window shows that page as if its captcha had been asked for.
class QueueWithoutAria2Test : public QueueWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.Start());
    ClearCookieStore();
    program = std::make_unique<TessalyWindow>(testing::SettingsFor(service.Host()), [] {});
    program->Window().ShowCentred();
  }
  QString Shown(std::string_view box) {
    return Find<QLineEdit>(program->Window(), box)->text();
  }
  QString Caption() { return Find<QLabel>(program->Window(), kInfoLabel)->text(); }
  bool Enabled(std::string_view button) {
    return Find<QWidget>(program->Window(), button)->isEnabled();
  }
  // Every step thread has ended: nothing of a step can reach the window later.
  bool StepsEnded() { return RunningThreads() == 0; }
};

TEST_F(QueueWithoutAria2Test, EachNextPageGoesOnFromTheCodeSentWithOneFetchOfEach) {
  const std::vector<std::string> ids = {"1001", "1002", "1003"};
  program->TakeAddresses({Page(ids[0]), Page(ids[1]), Page(ids[2])});
  for (std::size_t row = 0; row < ids.size(); ++row) {
    AnswerWith(row);
    ASSERT_TRUE(WaitUntil([&] { return Entry(row).Resolved(); })) << row;
    ASSERT_TRUE(Entry(row).record.has_value());
    // Kept before the next page's fetch: the session that solved this file.
    EXPECT_NE(Entry(row).record->cookies.find(service.SolvedSession(ids[row])),
              std::string::npos)
        << row;
    if (row + 1 == ids.size()) break;
    ASSERT_TRUE(WaitUntil([&] { return Entry(row + 1).state == EntryState::waitingForCode; }));
    EXPECT_EQ(Shown(kPageAddressBox), QString::fromStdString(Page(ids[row + 1])));
    for (std::string_view box : {kPlainBox, kThunderBox, kFlashgetBox})
      EXPECT_EQ(Shown(box), QString()) << row;
    EXPECT_EQ(Caption().toStdString(), demo::FindDemoFile(ids[row + 1])->description);
    EXPECT_TRUE(Enabled(kGetAddressButton));
    EXPECT_FALSE(Enabled(kGetCaptchaButton));
  }
  ASSERT_TRUE(WaitUntil([&] { return StepsEnded(); }));
  // The last page's addresses stay in the boxes, as for a single page.
  EXPECT_EQ(Shown(kPlainBox).toStdString(), PlainOf(ids.back()));
  for (const std::string& id : ids)
    EXPECT_EQ(service.RequestsReceived("/file/" + id), 1) << id;
  EXPECT_EQ(CaptchasDrawn(), 3);
  EXPECT_EQ(service.RequestsReceived("/guest_loginV2.php"), 3);
}

TEST_F(QueueWithoutAria2Test, APageRemovedWhileTheCodeIsSentIsNeverShown) {
  program->TakeAddresses({Page("1001"), Page("1002"), Page("1003")});
  AnswerWith(0);
  // The code is on its way: the page the step would go on to leaves the queue.
  program->Walker().Remove(1);
  ASSERT_TRUE(WaitUntil([&] { return Entry(1).state == EntryState::waitingForCode; }));
  EXPECT_EQ(Shown(kPageAddressBox), QString::fromStdString(Page("1003")));
  EXPECT_EQ(Caption().toStdString(), demo::FindDemoFile("1003")->description);
  // The captcha shown is the one the service drew last.
  AnswerWith(1);
  ASSERT_TRUE(WaitUntil([&] { return Entry(1).Resolved(); }));
}

TEST_F(QueueWithoutAria2Test, TheLastPageRemovedWhileTheCodeIsSentLeavesTheResolvedOneShown) {
  program->TakeAddresses({Page("1001"), Page("1002")});
  AnswerWith(0);
  program->Walker().Remove(1);
  ASSERT_TRUE(WaitUntil([&] { return Entry(0).Resolved() && StepsEnded(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(Shown(kPageAddressBox), QString::fromStdString(Page("1001")));
  EXPECT_EQ(Shown(kPlainBox).toStdString(), PlainOf("1001"));
  EXPECT_EQ(Caption().toStdString(), demo::FindDemoFile("1001")->description);
  EXPECT_TRUE(Enabled(kGetCaptchaButton));
  EXPECT_FALSE(Enabled(kGetAddressButton));
}

TEST_F(QueueWithoutAria2Test, F5DuringTheNextPagesCaptchaStepReplacesIt) {
  program->TakeAddresses({Page("1001"), Page("1002")});
  ASSERT_TRUE(WaitUntil([&] { return Entry(0).state == EntryState::waitingForCode; }));
  // A service far away: the step gone on to is still fetching the next page.
  service.SetAnswerDelay(testing::Scaled(std::chrono::milliseconds(300)));
  AnswerWith(0);
  ASSERT_TRUE(WaitUntil([&] { return Entry(1).state == EntryState::resolving; }));
  program->Window().activateWindow();
  QTest::keyClick(program->Window().windowHandle(), Qt::Key_F5);
  ASSERT_TRUE(WaitUntil([&] { return Entry(1).state == EntryState::waitingForCode; }));
  ASSERT_TRUE(WaitUntil([&] { return StepsEnded(); }));
  // The step F5 replaced asked for no captcha of its own.
  EXPECT_EQ(service.RequestsReceived("/file/1002"), 2);
  EXPECT_EQ(CaptchasDrawn(), 2);
  service.SetAnswerDelay(std::chrono::milliseconds(0));
  AnswerWith(1);
  ASSERT_TRUE(WaitUntil([&] { return Entry(1).Resolved(); }));
}

TEST_F(QueueWindowTest, RefusedEveryTryFailsThePageAndTheQueueMovesOn) {
  program->TakeAddresses({Page("1001"), Page("1002")});
  for (int attempt = 0; attempt < CodeTries().Allowed(); ++attempt) AnswerWith(0, "nope");
  ASSERT_TRUE(WaitUntil([&] { return Entry(1).state == EntryState::waitingForCode; }));
  EXPECT_EQ(Entry(0).state, EntryState::failed);
  EXPECT_EQ(Entry(0).failure, EntryFailure::codeRefused);
  EXPECT_EQ(service.RequestsReceived("/guest_loginV2.php"), CodeTries().Allowed());
  // Skipping the current page ends it too; retry puts both back.
  program->Walker().SkipCurrent();
  EXPECT_EQ(Entry(1).failure, EntryFailure::skipped);
  program->Walker().RetryFailed();
  ASSERT_TRUE(WaitUntil([&] { return Entry(0).state == EntryState::waitingForCode; }));
  EXPECT_EQ(Entry(1).state, EntryState::waiting);
}

TEST_F(QueueWindowTest, APageThatDoesNotComeFailsWithItsReason) {
  program->TakeAddresses({"http://127.0.0.1:1/file/9", Page("1001")});
  ASSERT_TRUE(WaitUntil([&] { return Entry(1).state == EntryState::waitingForCode; }));
  EXPECT_EQ(Entry(0).state, EntryState::failed);
  EXPECT_NE(Entry(0).reason.find("下载页面没有取到"), std::string::npos) << Entry(0).reason;
}

TEST_F(QueueWindowTest, APastedForumPostQueuesExactlyItsFourAddresses) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(testing::ForumPost(service.Host())));
  QLineEdit* pageBox = Find<QLineEdit>(program->Window(), kPageAddressBox);
  pageBox->setFocus();
  QTest::keySequence(pageBox, QKeySequence::Paste);
  ASSERT_EQ(program->Walker().Queue().Size(), 4u);
  EXPECT_EQ(Entry(3).address.address, testing::kThunderLink);
  // The link is decoded at once; the first page's captcha comes with no click.
  EXPECT_TRUE(Entry(3).Resolved());
  ASSERT_TRUE(WaitUntil([&] { return Entry(0).state == EntryState::waitingForCode; }))
      << static_cast<int>(Entry(0).state) << " " << Entry(0).reason;
  EXPECT_EQ(pageBox->text(), QString::fromStdString(Page("1001")));
}

TEST_F(QueueWindowTest, AddressesTypedKeyByKeyAreNoQueueWhileAMenuPasteIs) {
  QLineEdit* pageBox = Find<QLineEdit>(program->Window(), kPageAddressBox);
  pageBox->setFocus();
  // Typed: "…/file/1" is a whole address before the "0" of "…/file/1002" comes.
  QTest::keyClicks(pageBox, QString::fromStdString(Page("1001") + " " + Page("1002")));
  EXPECT_EQ(program->Walker().Queue().Size(), 0u);
  pageBox->clear();
  QGuiApplication::clipboard()->setText(QString::fromStdString(Page("1001") + " " + Page("1002")));
  pageBox->paste();  // as the menu's 粘贴 and the middle button do
  ASSERT_EQ(program->Walker().Queue().Size(), 2u);
  EXPECT_EQ(Entry(1).address.address, Page("1002"));
}

TEST_F(QueueWindowTest, OneAddressAloneIsNoQueue) {
  program->TakeAddresses({Page("1001")});
  EXPECT_EQ(program->Walker().Queue().Size(), 0u);
  EXPECT_EQ(program->QueueView(), nullptr);
  ASSERT_TRUE(WaitUntil(
      [&] { return !Find<QLabel>(program->Window(), kCaptchaPicture)->pixmap().isNull(); }));
}

TEST_F(QueueWindowTest, AThousandAddressesMakeAThousandRowsAtOnce) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "http://127.0.0.1:1/file/" + std::to_string(i) + "\n";
  program->Walker().SetSendAsResolved(false);
  ASSERT_TRUE(program->TakeText(text));
  QCoreApplication::processEvents();
  EXPECT_EQ(program->QueueView()->Model().rowCount(), 1000);
  EXPECT_EQ(program->QueueView()->Table().model()->rowCount(), 1000);
}

}  // namespace
}  // namespace tessaly
