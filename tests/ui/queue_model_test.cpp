// The queue's table model: the changes of one moment reach the view as one
// signal per run of rows, a moment later, and never against rows that moved.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "tests/support/recording_window.h"
#include "tests/ui/ui_test_support.h"
#include "ui/queue_model.h"
#include "ui/queue_walker.h"

namespace tessaly {
namespace {

using testing::WaitUntil;

std::vector<std::pair<int, int>> SignalledRuns(const QSignalSpy& spy) {
  std::vector<std::pair<int, int>> runs;
  for (const QList<QVariant>& signal : spy)
    runs.emplace_back(signal.at(0).toModelIndex().row(), signal.at(1).toModelIndex().row());
  return runs;
}

class QueueModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No step ever runs: the first page stays under way, the rest wait.
    std::vector<PickedAddress> pages;
    for (int page = 0; page < 6; ++page)
      pages.push_back({AddressKind::pageAddress, "http://a.localhost/file/" + std::to_string(page)});
    walker.Add(pages);
    walker.SetListener(&model);
    model.RowsAdded(0, pages.size() - 1);
  }

  QueueWalker walker{std::make_shared<RetrievalState>(),
                     std::make_shared<testing::RecordingWindow>(), WalkerHooks{[] {}}, false};
  QueueModel model{walker};
  QSignalSpy changed{&model, &QAbstractItemModel::dataChanged};
};

TEST_F(QueueModelTest, ChangesOfAMomentComeTogetherAsRunsOfRows) {
  for (const std::size_t row : {4, 1, 2, 1, 5}) model.RowChanged(row);
  EXPECT_EQ(changed.count(), 0);  // gathered, not yet signalled
  ASSERT_TRUE(WaitUntil([&] { return changed.count() > 0; }));
  EXPECT_EQ(SignalledRuns(changed), (std::vector<std::pair<int, int>>{{1, 2}, {4, 5}}));
  EXPECT_EQ(changed.at(0).at(1).toModelIndex().column(), QueueModel::kColumns - 1);
  // Signalled once: nothing is left to come.
  changed.clear();
  model.RowChanged(3);
  ASSERT_TRUE(WaitUntil([&] { return changed.count() > 0; }));
  EXPECT_EQ(SignalledRuns(changed), (std::vector<std::pair<int, int>>{{3, 3}}));
}

TEST_F(QueueModelTest, ChangesAreSignalledBeforeRowsGoOrCome) {
  model.RowChanged(5);
  QSignalSpy removing(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
  // Row 5 would be row 4 after the removal: it is signalled while it is row 5.
  walker.Remove(2);
  ASSERT_EQ(removing.count(), 1);
  EXPECT_EQ(SignalledRuns(changed), (std::vector<std::pair<int, int>>{{5, 5}}));

  changed.clear();
  model.RowChanged(0);
  walker.Add({{AddressKind::pageAddress, "http://a.localhost/file/new"}});
  EXPECT_EQ(SignalledRuns(changed), (std::vector<std::pair<int, int>>{{0, 0}}));
  EXPECT_EQ(model.rowCount(), 6);
}

}  // namespace
}  // namespace tessaly
