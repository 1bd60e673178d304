#pragma once
// What the downloads window's buttons do, as values: rows and an action in,
// the aria2 calls and the rows dropped at once out; answers in, the rows kept
// (with their errors) and gone out; and which buttons a selection is offered.
// One rule serves the click and the button's state, so a button is offered
// exactly when its click would do something.

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "handoff/aria2_client.h"
#include "ui/downloads_model.h"

namespace tessaly {

enum class DownloadAction { pause, resume, remove, clear };

// The calls an action makes for these rows, in their order, and the rows it
// drops without asking aria2 (nothing of them is in aria2).
struct ActionPlan {
  std::vector<std::uint64_t> ids;  // the row of each call
  std::vector<Aria2GidCall> calls;
  std::vector<std::uint64_t> dropNow;
};
ActionPlan PlanAction(DownloadAction action, const std::vector<const DownloadRow*>& rows);

// Whether the action does anything for this row.
bool Offered(DownloadAction action, const DownloadRow& row);

// A batch's answer sorted out: the rows that stay, each with the error its
// call got (empty when it went through), and the rows that are gone.
struct ActionOutcome {
  std::vector<std::uint64_t> kept;
  std::vector<QString> errors;
  std::vector<std::uint64_t> gone;
};
// `wording` says a failure in the window's words. A failed exchange keeps
// every row with that exchange's words.
ActionOutcome SortAnswers(const ActionPlan& plan, const Aria2BatchAnswer& answer,
                          const std::function<QString(const Aria2Reason&)>& wording);

}  // namespace tessaly
