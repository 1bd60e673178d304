// The downloads window with many rows: actions on any number of them in one
// request, the clear of the rows that ended, sorting, the filter and the
// summary line, against the stand-in for aria2.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/fake_aria2.h"
#include "tests/ui/ui_test_support.h"
#include "ui/downloads_model.h"
#include "ui/downloads_window.h"
#include "web/thread.h"

namespace tessaly {
namespace {

using testing::FakeAria2;
using testing::WaitUntil;

const char* const kTellStatus = "aria2.tellStatus";

class DownloadsRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<DownloadsWindow>(Aria2Endpoint{fake->RpcUrl(), "s3cret", ""});
    window->resize(800, 400);
    window->show();
  }

  // Sends a file that aria2 takes in `state` ("" refuses it), with a length.
  void Send(const std::string& name, const std::string& state,
            std::uint64_t length = std::uint64_t{1} << 20) {
    fake->RefuseAdding(state.empty() ? "No URI to download." : "");
    if (!state.empty()) fake->SetNewState(state);
    fake->SetNewLength(length);
    HandoffRecord record;
    record.address = "http://files.localhost/" + name;
    record.referer = "http://files.localhost/page";
    record.fileName = name;
    // The row count before sending is the index the new row will get, which holds as long as the
    // table is neither sorted nor filtered.
    const int row = window->RowCount();
    window->Send(record);
    // One at a time, so each takes the stand-in's state of its moment.
    ASSERT_TRUE(WaitUntil([&] {
      return window->CellText(row, DownloadsWindow::kState) != QString::fromUtf8("正在交给 aria2…");
    }));
  }

  // Every row's text in the column, in the table's order.
  std::vector<std::string> Column(DownloadsWindow::Column column) {
    std::vector<std::string> texts;
    for (int row = 0; row < window->RowCount(); ++row)
      texts.push_back(window->CellText(row, column).toStdString());
    return texts;
  }
  // Compares the whole cell, where Shown accepts a prefix.
  bool AllShow(const char* word) {
    for (int row = 0; row < window->RowCount(); ++row)
      if (window->CellText(row, DownloadsWindow::kState) != QString::fromUtf8(word)) return false;
    // An empty table counts as false, so a wait on this cannot end before there are rows.
    return window->RowCount() > 0;
  }
  // Waits until each row shows its state word (a prefix of it).
  bool Shown(const std::vector<const char*>& words) {
    return WaitUntil([&] {
      // The count is checked first, which also keeps the index into words within range below.
      if (window->RowCount() != static_cast<int>(words.size())) return false;
      for (int row = 0; row < window->RowCount(); ++row)
        if (!window->CellText(row, DownloadsWindow::kState)
                 .startsWith(QString::fromUtf8(words[row])))
          return false;
      return true;
    });
  }

  QTableView* Table() { return window->findChild<QTableView*>(); }
  QPushButton* Button(const char* caption) {
    for (QPushButton* button : window->findChildren<QPushButton*>())
      if (button->text() == QString::fromUtf8(caption)) return button;
    return nullptr;
  }
  void ClickOnAll(const char* caption) {
    // Selects through the view, so rows the filter hides are left out.
    Table()->selectAll();
    ASSERT_TRUE(Button(caption)->isEnabled()) << caption;
    Button(caption)->click();
  }
  int Refreshes() { return fake->RequestsWith(kTellStatus); }
  QString State(int row) { return window->CellText(row, DownloadsWindow::kState); }

  // A worker still winding down would count as the next test's.
  void TearDown() override {
    window.reset();
    WaitUntil([&] { return RunningThreads() <= threadsBefore; }, std::chrono::seconds(2));
  }

  const int threadsBefore = RunningThreads();
  std::unique_ptr<FakeAria2> fake = std::make_unique<FakeAria2>();
  std::unique_ptr<DownloadsWindow> window;  // goes before the stand-in
};

TEST_F(DownloadsRowsTest, ActionsOnManySelectedRowsAreOneRequestEachAndEachRowKeepsItsError) {
  constexpr int kRows = 30;
  // Sent without waiting in between, as every row is to have the same state.
  for (int i = 0; i < kRows; ++i)
    window->Send(HandoffRecord{"http://files.localhost/f", {}, {}, {}, "f"});
  ASSERT_TRUE(WaitUntil([&] { return window->RowCount() == kRows && AllShow("下载中"); }));

  // Hidden, the window asks nothing: the download that ended meanwhile is
  // still offered for pausing, and aria2 refuses that one call.
  window->hide();
  const std::string ended = window->Gid(5);
  // Changed behind the window's back: its row 5 still says the download is active, so the
  // selection below includes it.
  fake->SetState(ended, "complete");
  // Counts every kind of request, so the check after the click also shows that the hidden window
  // sent no refresh.
  const int requests = fake->Requests();
  ClickOnAll("暂停");
  // A refused call adds its message to the tip on a line of its own, so the line break is the sign
  // that the answer has come.
  ASSERT_TRUE(WaitUntil([&] {
    return !window->CellTip(5, DownloadsWindow::kState).isEmpty() &&
           window->CellTip(5, DownloadsWindow::kState).contains('\n');
  }));
  EXPECT_EQ(fake->Requests(), requests + 1);
  // All thirty calls travelled in that one request, the refused one included.
  EXPECT_EQ(fake->CountOf("aria2.pause"), kRows);
  EXPECT_TRUE(window->CellTip(5, DownloadsWindow::kState)
                  .contains(QString::fromUtf8("aria2 拒绝了请求：cannot aria2.pause GID#") +
                            QString::fromStdString(ended)))
      << window->CellTip(5, DownloadsWindow::kState).toStdString();
  // The row next to it has no error of its own. Its pause went through, yet it still shows the old
  // state, since a hidden window does not refresh.
  EXPECT_EQ(window->CellTip(4, DownloadsWindow::kState), QString::fromUtf8("下载中"));
  window->show();
  // Showing the window lets a refresh bring the true states: row 5 finished, the others paused.
  ASSERT_TRUE(WaitUntil([&] {
    return window->CellText(5, DownloadsWindow::kState) == QString::fromUtf8("完成") &&
           window->CellText(kRows - 1, DownloadsWindow::kState) == QString::fromUtf8("已暂停");
  }));

  ClickOnAll("继续");  // not offered for the finished row
  ASSERT_TRUE(WaitUntil([&] { return fake->RequestsWith("aria2.unpause") == 1; }));
  // Thirty rows are selected, but the finished one gets no call, which leaves 29.
  EXPECT_EQ(fake->CountOf("aria2.unpause"), kRows - 1);
  ASSERT_TRUE(WaitUntil(
      [&] { return window->CellText(0, DownloadsWindow::kState) == QString::fromUtf8("下载中"); }));

  // Collected before the removal, when the rows still exist to be asked.
  std::vector<std::string> gids;
  for (int row = 0; row < kRows; ++row) gids.push_back(window->Gid(row));
  const int refreshes = Refreshes();
  const int before = fake->Requests();
  ClickOnAll("删除");
  ASSERT_TRUE(WaitUntil([&] { return window->RowCount() == 0; }));
  // The 29 resumed downloads are stopped with aria2.remove; the finished one needs only its result
  // removed.
  EXPECT_EQ(fake->CountOf("aria2.remove"), kRows - 1);
  // The finished row's result in the action's request; the removed rows'
  // results once aria2 has stopped them, in one more.
  EXPECT_EQ(fake->CountOf("aria2.removeDownloadResult"), kRows);
  EXPECT_EQ(fake->RequestsWith("aria2.removeDownloadResult"), 2);
  // Refreshes may fall in between, so they are taken off the total. What is left is two requests:
  // one with 29 removes and the finished row's result, the other with the 29 results of the
  // removed rows.
  EXPECT_EQ(fake->Requests() - before, Refreshes() - refreshes + 2);
  for (int row = 0; row < kRows; ++row) EXPECT_EQ(fake->StateOf(gids[row]), "") << row;
  EXPECT_TRUE(window->StatusLine().isEmpty()) << window->StatusLine().toStdString();
}

TEST_F(DownloadsRowsTest, ClearFinishedForgetsTheEndedRowsInOneCallAndOnlyThose) {
  Send("going.bin", "active");
  Send("done.bin", "complete");
  Send("failed.bin", "error");
  Send("removed.bin", "removed");
  Send("refused.bin", "");
  Send("held.bin", "paused");
  ASSERT_TRUE(Shown({"下载中", "完成", "出错：", "已删除", "没有交给 aria2", "已暂停"}));
  std::vector<std::string> ended;
  // Rows 1 to 3 have ended and still have a result in aria2. The refused row 4 is cleared as well,
  // but it has no gid to look up.
  for (const int row : {1, 2, 3}) ended.push_back(window->Gid(row));
  EXPECT_TRUE(Button("清除已完成")->isEnabled());

  // Rows that ended stay, and only the two others are asked about again.
  const FakeAria2::Tally before = fake->TallyOf(kTellStatus);
  FakeAria2::Tally after;
  // The tally that ends the wait is kept, so the check below uses requests and calls read at the
  // same moment.
  ASSERT_TRUE(WaitUntil([&] {
    after = fake->TallyOf(kTellStatus);
    return after.requests >= before.requests + 2;
  }));
  // The active and the paused row are the only ones asked about, which makes two calls for each
  // request: three refreshes would carry six.
  EXPECT_EQ(after.calls - before.calls, 2 * (after.requests - before.requests));

  const int removals = fake->RequestsWith("aria2.removeDownloadResult");
  Button("清除已完成")->click();
  // Four of the six rows go: three by a call to aria2 and the refused one without any.
  ASSERT_TRUE(WaitUntil([&] { return window->RowCount() == 2; }));
  EXPECT_EQ(Column(DownloadsWindow::kName), (std::vector<std::string>{"going.bin", "held.bin"}));
  EXPECT_EQ(fake->RequestsWith("aria2.removeDownloadResult"), removals + 1);
  EXPECT_EQ(fake->CountOf("aria2.removeDownloadResult"), 3);
  for (const std::string& gid : ended) EXPECT_EQ(fake->StateOf(gid), "") << gid;
  EXPECT_TRUE(WaitUntil([&] { return !Button("清除已完成")->isEnabled(); }));
}

TEST_F(DownloadsRowsTest, SortsByEachColumnFiltersByNameAndActsOnWhatIsShown) {
  // The three lengths are 512 KiB, 10 MiB and 2 MiB. Sorted as text, 10 would come before 2;
  // sorted in bytes, Alpha.zip is last.
  Send("beta.iso", "active", 512 << 10);
  Send("Alpha.zip", "complete", 10 << 20);
  Send("gamma.tar", "paused", 2 << 20);
  ASSERT_TRUE(Shown({"下载中", "完成", "已暂停"}));
  using Names = std::vector<std::string>;
  struct Case {
    const char* name;
    DownloadsWindow::Column column;
    Qt::SortOrder order;
    Names expected;
  };
  const Case cases[] = {
      {"name, any case",
       DownloadsWindow::kName,
       Qt::AscendingOrder,
       {"Alpha.zip", "beta.iso", "gamma.tar"}},
      {"size in bytes, not as text",
       DownloadsWindow::kSize,
       Qt::AscendingOrder,
       {"beta.iso", "gamma.tar", "Alpha.zip"}},
      {"progress",
       DownloadsWindow::kProgress,
       Qt::DescendingOrder,
       {"Alpha.zip", "beta.iso", "gamma.tar"}},
      {"state, what moves first",
       DownloadsWindow::kState,
       Qt::AscendingOrder,
       {"beta.iso", "gamma.tar", "Alpha.zip"}},
  };
  for (const Case& c : cases) {
    Table()->sortByColumn(c.column, c.order);
    EXPECT_EQ(Column(DownloadsWindow::kName), c.expected) << c.name;
  }

  auto* filter = window->findChild<QLineEdit*>();
  // Matches beta.iso and gamma.tar without regard to case. The order is the one the last sort
  // left, by state, with the active row before the paused one.
  filter->setText(QStringLiteral("TA"));
  EXPECT_EQ(Column(DownloadsWindow::kName), (Names{"beta.iso", "gamma.tar"}));
  // Only the rows shown are selected, and the button reaches the right one.
  ClickOnAll("暂停");
  // Two rows are selected, but gamma.tar is already paused, so a single call is sent.
  ASSERT_TRUE(WaitUntil([&] { return fake->CountOf("aria2.pause") == 1; }));
  filter->clear();
  ASSERT_EQ(window->RowCount(), 3);
  // The rows are still sorted, so each is recognised by its name and not by its index. Alpha.zip
  // was hidden during the click and must be unchanged.
  for (int row = 0; row < 3; ++row) {
    const std::string name = window->CellText(row, DownloadsWindow::kName).toStdString();
    EXPECT_EQ(fake->StateOf(window->Gid(row)), name == "Alpha.zip" ? "complete" : "paused") << name;
  }
}

// A refresh repaints what changed and nothing else.
TEST_F(DownloadsRowsTest, RefreshSaysOnlyTheCellsThatChanged) {
  // Three equal rows, so that a change to the middle one can be told from a repaint of its
  // neighbours.
  for (int i = 0; i < 3; ++i) Send("f.bin", "active");
  ASSERT_TRUE(Shown({"下载中", "下载中", "下载中"}));
  auto* model = window->findChild<DownloadsModel*>();
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->columnCount(), 5);
  std::vector<std::pair<QModelIndex, QModelIndex>> ranges;
  // Connected once the rows have settled, so the changes of their arrival are not recorded.
  QObject::connect(
      model, &QAbstractItemModel::dataChanged,
      [&](const QModelIndex& from, const QModelIndex& to) { ranges.emplace_back(from, to); });
  int refreshes = Refreshes();
  ASSERT_TRUE(WaitUntil([&] { return Refreshes() >= refreshes + 2; }));
  ASSERT_TRUE(WaitUntil([&] { return Refreshes() >= refreshes + 3; }));
  EXPECT_TRUE(ranges.empty()) << ranges.size() << " ranges for rows that did not change";

  fake->SetState(window->Gid(1), "paused");  // progress, speed and state change
  ASSERT_TRUE(WaitUntil([&] { return State(1) == QString::fromUtf8("已暂停"); }));
  // The changed cells are reported as one range within one row, from the progress column to the
  // state column, and not cell by cell.
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].first.row(), 1);
  EXPECT_EQ(ranges[0].second.row(), 1);
  EXPECT_EQ(ranges[0].first.column(), DownloadsWindow::kProgress);
  EXPECT_EQ(ranges[0].second.column(), DownloadsWindow::kState);
}

TEST_F(DownloadsRowsTest, SummaryCountsTheRowsByStateAndAddsTheSpeeds) {
  // Seven downloads fall into four counts: paused is counted with waiting, and a refused hand-off
  // with the failed one, so the line reads 2, 2, 1 and 2.
  for (const char* state : {"active", "active", "waiting", "paused", "complete", "error", ""})
    Send("f.bin", state);
  EXPECT_TRUE(WaitUntil([&] {
    return window->SummaryLine() ==
           QString::fromUtf8("下载中 2，等待中 2，已完成 1，失败 2，总速度 4.0 KiB/s");
  })) << window->SummaryLine().toStdString();
}

// Correctness at scale; how long the window's thread stays busy is measured
// in the benchmark.
TEST_F(DownloadsRowsTest, AThousandRowsAreRefreshedInOneRequestAndPausedInOne) {
  constexpr int kRows = 1000;
  for (int i = 0; i < kRows; ++i)
    window->Send(HandoffRecord{"http://files.localhost/f", {}, {}, {}, "f"});
  // Hand-offs are not waited for one by one here, so this single wait covers all thousand.
  ASSERT_TRUE(WaitUntil([&] { return AllShow("下载中"); }, std::chrono::seconds(60)));
  const FakeAria2::Tally before = fake->TallyOf(kTellStatus);
  FakeAria2::Tally after;
  ASSERT_TRUE(WaitUntil([&] {
    after = fake->TallyOf(kTellStatus);
    return after.requests > before.requests;
  }));
  // Holds however many refreshes the tally caught: one carries 1000 calls, two carry 2000.
  EXPECT_EQ(after.calls - before.calls, kRows * (after.requests - before.requests));

  ClickOnAll("暂停");
  ASSERT_TRUE(WaitUntil([&] { return AllShow("已暂停"); }, std::chrono::seconds(30)));
  EXPECT_EQ(fake->RequestsWith("aria2.pause"), 1);
  EXPECT_EQ(fake->CountOf("aria2.pause"), kRows);
  // Paused rows are counted as waiting, so all thousand move from the first figure to the second
  // and the speed falls to zero.
  EXPECT_TRUE(WaitUntil([&] {
    return window->SummaryLine() ==
           QString::fromUtf8("下载中 0，等待中 1000，已完成 0，失败 0，总速度 0 B/s");
  })) << window->SummaryLine().toStdString();
}

// What a screen reader speaks for a row: file, state and progress.
TEST(DownloadsModelSpeech, TheNameCellSpeaksForTheRowAndTheBarSaysItsPercent) {
  DownloadsModel model;
  // A row just appended has no progress yet, and it is spoken as 0% instead of being left out.
  model.Append(QString::fromUtf8("年度报告.pdf"), QString::fromUtf8("等待中"));
  EXPECT_EQ(model.index(0, DownloadsModel::kName).data(Qt::AccessibleTextRole).toString(),
            QString::fromUtf8("年度报告.pdf，等待中，进度 0%"));
  // The progress cell speaks only its own percentage, without the file name, which the name cell
  // already gives.
  EXPECT_EQ(model.index(0, DownloadsModel::kProgress).data(Qt::AccessibleTextRole).toString(),
            QString::fromUtf8("进度 0%"));
}

}  // namespace
}  // namespace tessaly
