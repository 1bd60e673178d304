// The downloads window's buttons as values: which call each action makes for
// a row in each state, which rows go without asking aria2, that a button is
// offered exactly where its click does something, and how a batch's answers
// sort the rows into kept (with their errors) and gone.
#include "ui/download_actions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tessaly {
namespace {

// Checks PlanAction, Offered and SortAnswers as plain functions, with neither a window nor an
// aria2 running. WhatItDoes boils the plan for one row down to a single Does value, so a table can
// state the outcome of each action beside each state. That table is also what Offered is held to,
// which ties a button's being enabled to its plan. The last test feeds hand-made answers to
// SortAnswers, whose rows, calls and answers are matched by position.
enum class Does { nothing, drop, pause, unpause, remove, forget };

// An empty gid with no state describes a download aria2 has not taken; handingOff tells one still
// on its way from one that was refused. The id is 7 for every row, so a test with several rows
// tells them apart by gid.
DownloadRow Row(std::string gid, std::optional<Aria2State> state, bool handingOff = false) {
  DownloadRow row;
  row.id = 7;
  row.gid = std::move(gid);
  row.state = state;
  row.handingOff = handingOff;
  return row;
}

// The dropNow list is looked at first, because a row that goes without a call leaves calls empty
// and would otherwise read as nothing. When there is a call, the front of calls and the front of
// ids must both name this row, as the two lists run side by side.
Does WhatItDoes(DownloadAction action, const DownloadRow& row) {
  const ActionPlan plan = PlanAction(action, {&row});
  if (!plan.dropNow.empty()) return Does::drop;
  if (plan.calls.empty()) return Does::nothing;
  EXPECT_EQ(plan.calls.front().gid, row.gid);
  EXPECT_EQ(plan.ids.front(), row.id);
  switch (plan.calls.front().method) {
    case Aria2Method::pause:
      return Does::pause;
    case Aria2Method::unpause:
      return Does::unpause;
    case Aria2Method::remove:
      return Does::remove;
    case Aria2Method::removeDownloadResult:
      return Does::forget;
    default:
      // Reaching this fails the test; the value returned after it only satisfies the return type.
      ADD_FAILURE() << "a call no button makes";
      return Does::nothing;
  }
}

TEST(DownloadActions, EachActionOnARowInEachState) {
  const struct {
    const char* name;
    DownloadRow row;
    Does pause, resume, remove, clear;
  } rows[] = {
      {"being handed over", Row("", std::nullopt, true), Does::nothing, Does::nothing,
       Does::nothing, Does::nothing},
      {"never handed over", Row("", std::nullopt), Does::nothing, Does::nothing, Does::drop,
       Does::drop},
      {"active", Row("a1", Aria2State::active), Does::pause, Does::nothing, Does::remove,
       Does::nothing},
      {"waiting", Row("a2", Aria2State::waiting), Does::pause, Does::nothing, Does::remove,
       Does::nothing},
      {"paused", Row("a3", Aria2State::paused), Does::nothing, Does::unpause, Does::remove,
       Does::nothing},
      {"complete", Row("a4", Aria2State::complete), Does::nothing, Does::nothing, Does::forget,
       Does::forget},
      {"failed", Row("a5", Aria2State::error), Does::nothing, Does::nothing, Does::forget,
       Does::forget},
      {"forgotten by aria2", Row("a6", Aria2State::missing), Does::nothing, Does::nothing,
       Does::drop, Does::drop},
  };
  for (const auto& c : rows) {
    SCOPED_TRACE(c.name);
    // Ties each column of the table to its action, so a new action needs both a column above and a
    // pair here.
    const std::pair<DownloadAction, Does> expected[] = {{DownloadAction::pause, c.pause},
                                                        {DownloadAction::resume, c.resume},
                                                        {DownloadAction::remove, c.remove},
                                                        {DownloadAction::clear, c.clear}};
    for (const auto& [action, does] : expected) {
      EXPECT_EQ(WhatItDoes(action, c.row), does) << static_cast<int>(action);
      // Offered exactly where the click does something.
      EXPECT_EQ(Offered(action, c.row), does != Does::nothing) << static_cast<int>(action);
    }
  }
}

TEST(DownloadActions, ManyRowsAreOnePlanInTheirOrder) {
  const DownloadRow a = Row("g1", Aria2State::active), b = Row("", std::nullopt),
                    c = Row("g3", Aria2State::complete);
  // Row b has no gid, so it lands in dropNow and leaves no gap in calls: g3, from the third row,
  // is at index 1.
  const ActionPlan plan = PlanAction(DownloadAction::remove, {&a, &b, &c});
  ASSERT_EQ(plan.calls.size(), 2u);
  EXPECT_EQ(plan.calls[0].gid, "g1");
  EXPECT_EQ(plan.calls[1].gid, "g3");
  EXPECT_EQ(plan.dropNow.size(), 1u);
}

Aria2Answer<std::string> Failed(Aria2Failure why, const std::string& line) {
  Aria2Answer<std::string> answer;
  answer.Set(why, line);
  return answer;
}

TEST(DownloadActions, AnswersSortRowsIntoKeptAndGone) {
  ActionPlan plan;
  // Ids, calls and the answers below correspond by index: id 4 belongs to the pause of g4 and to
  // the fourth answer.
  plan.ids = {1, 2, 3, 4, 5};
  plan.calls = {{Aria2Method::remove, "g1"},
                {Aria2Method::removeDownloadResult, "g2"},
                {Aria2Method::removeDownloadResult, "g3"},
                {Aria2Method::pause, "g4"},
                {Aria2Method::pause, "g5"}};
  Aria2BatchAnswer answer;
  // Filling value with an empty list marks an exchange that worked; the answers to the single
  // calls are then added to it.
  answer.value.emplace();
  answer.value->push_back({{}, std::string("g1")});
  answer.value->push_back({{}, std::string("OK")});
  // aria2 no longer holds that result: gone all the same.
  answer.value->push_back(Failed(Aria2Failure::aria2Error, "no such result"));
  // The same kind of failure as the answer before it, but for a pause: the download still exists,
  // so row 4 stays and shows the error.
  answer.value->push_back(Failed(Aria2Failure::aria2Error, "cannot pause"));
  answer.value->push_back({{}, std::string("g5")});
  const auto words = [](const Aria2Reason& why) { return QString::fromStdString(why.error); };
  const ActionOutcome outcome = SortAnswers(plan, answer, words);
  EXPECT_EQ(outcome.gone, (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(outcome.kept, (std::vector<std::uint64_t>{4, 5}));
  // Errors run parallel to kept, with an empty string for row 5, whose pause succeeded.
  EXPECT_EQ(outcome.errors, (std::vector<QString>{QStringLiteral("cannot pause"), QString()}));

  // A failed exchange keeps every row, each with its words.
  Aria2BatchAnswer broken;
  // The failure is set on the batch itself and no single answers are given, so all five rows get
  // the same words, even those whose call was a removal.
  broken.Set(Aria2Failure::httpError, "HTTP 500");
  const ActionOutcome kept = SortAnswers(plan, broken, words);
  EXPECT_TRUE(kept.gone.empty());
  EXPECT_EQ(kept.kept, plan.ids);
  EXPECT_EQ(kept.errors, std::vector<QString>(5, QStringLiteral("HTTP 500")));
}

}  // namespace
}  // namespace tessaly
