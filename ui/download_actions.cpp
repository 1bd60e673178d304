/*
 * Plans the aria2 calls for the chosen rows and later sorts the answers; sending them is the
 * caller's part. StepFor holds the rule for one action on one row, and both the plan and the
 * button state come from it. A plan's ids and calls grow in step, and SortAnswers matches them to
 * the answers by index, so the plan must stay unchanged until its answer is in.
 */
#include "ui/download_actions.h"

namespace tessaly {
namespace {

// What an action does to one row: a call, a drop, or nothing.
struct RowStep {
  enum class Kind { none, call, drop } kind = Kind::none;
  Aria2Method method = Aria2Method::pause;
};

// An empty state equals neither value, so a row without a status cannot be paused.
bool Pausable(const std::optional<Aria2State>& state) {
  return state == Aria2State::active || state == Aria2State::waiting;
}

bool Removes(Aria2Method method) {
  return method == Aria2Method::remove || method == Aria2Method::removeDownloadResult;
}

RowStep StepFor(DownloadAction action, const DownloadRow& row) {
  using Kind = RowStep::Kind;
  // Comes before every action, so a row in mid hand-off is neither called for nor dropped.
  if (row.handingOff) return {};
  // Nothing in aria2 to remove: a failed hand-off, a download it forgot.
  const bool nothingInAria2 = row.gid.empty() || row.state == Aria2State::missing;
  switch (action) {
    case DownloadAction::pause:
      if (Pausable(row.state)) return {Kind::call, Aria2Method::pause};
      return {};
    case DownloadAction::resume:
      if (row.state == Aria2State::paused) return {Kind::call, Aria2Method::unpause};
      return {};
    case DownloadAction::remove:
      // Decided before the state is looked at: a missing row may still have a gid and would
      // otherwise get a call.
      if (nothingInAria2) return {Kind::drop};
      // aria2 removes a running download and forgets a finished one through different methods. A
      // row with no state yet takes the first.
      if (row.state && IsFinished(*row.state))
        return {Kind::call, Aria2Method::removeDownloadResult};
      return {Kind::call, Aria2Method::remove};
    case DownloadAction::clear:
      if (!Clearable(row)) return {};
      if (nothingInAria2) return {Kind::drop};
      return {Kind::call, Aria2Method::removeDownloadResult};
  }
  return {};
}

}  // namespace

ActionPlan PlanAction(DownloadAction action, const std::vector<const DownloadRow*>& rows) {
  ActionPlan plan;
  for (const DownloadRow* row : rows) {
    const RowStep step = StepFor(action, *row);
    if (step.kind == RowStep::Kind::drop) {
      plan.dropNow.push_back(row->id);
    } else if (step.kind == RowStep::Kind::call) {
      plan.ids.push_back(row->id);
      plan.calls.push_back({step.method, row->gid});
    }
  }
  return plan;
}

bool Offered(DownloadAction action, const DownloadRow& row) {
  return StepFor(action, row).kind != RowStep::Kind::none;
}

ActionOutcome SortAnswers(const ActionPlan& plan, const Aria2BatchAnswer& answer,
                          const std::function<QString(const Aria2Reason&)>& wording) {
  ActionOutcome outcome;
  // No single answers exist here, so each planned row stays with the same words.
  if (!answer.ok()) {
    outcome.kept = plan.ids;
    outcome.errors.assign(plan.ids.size(), wording(answer));
    return outcome;
  }
  for (std::size_t i = 0; i < plan.ids.size() && i < answer.value->size(); ++i) {
    const Aria2Answer<std::string>& item = (*answer.value)[i];
    // aria2 refuses to forget a result it no longer holds: gone already.
    const bool forgotten = plan.calls[i].method == Aria2Method::removeDownloadResult &&
                           item.failure == Aria2Failure::aria2Error;
    // If both calls of a removal fail with aria2Error, a remove row is kept with the error while a
    // removeDownloadResult row is gone. A pause that went through is kept with an empty error.
    if ((item.ok() || forgotten) && Removes(plan.calls[i].method)) {
      outcome.gone.push_back(plan.ids[i]);
      continue;
    }
    outcome.kept.push_back(plan.ids[i]);
    outcome.errors.push_back(item.ok() ? QString() : wording(item));
  }
  return outcome;
}

}  // namespace tessaly
