#pragma once
// The addresses of a queue and where each stands, in the order they came.
// Pure bookkeeping: who runs the steps (the window, a test) tells it what
// happened and asks what is next. One thread at a time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "handoff/handoff_record.h"
#include "queue/address_picker.h"
#include "queue/page_verdict.h"

namespace tessaly {

enum class EntryState {
  waiting,         // not yet worked on
  waitingForCode,  // its captcha is shown
  resolving,       // a step is under way (page, captcha or confirmation)
  resolved,        // its addresses came
  sentToAria2,     // resolved, and aria2 took the file
  failed,          // given up: `failure` says why
};

enum class EntryFailure {
  none,
  page,           // PageEnd::pageFailed, noHashKey, noCaptcha, confirmFailed: see `end`
  codeRefused,    // every try refused
  badLink,        // a link that does not decode
  skipped,        // the user skipped it
  handoffFailed,  // resolved, but aria2 did not take it
};

struct QueueEntry {
  std::uint64_t id = 0;  // stays with the entry while others are removed
  PickedAddress address;
  std::string description;  // UTF-8, once the page came
  // What the boxes show for it, GBK as the retrieval state keeps them.
  Text plain;
  Text thunder;
  Text flashget;
  // The hand-off of the plain address, taken while its session is the store's.
  std::optional<HandoffRecord> record;
  EntryState state = EntryState::waiting;
  EntryFailure failure = EntryFailure::none;
  PageVerdict verdict;     // the step's outcome behind a page failure
  std::string reason;      // UTF-8, the front end's words for the failure
  CodeTries tries;

  bool Resolved() const {
    return state == EntryState::resolved || state == EntryState::sentToAria2 ||
           (state == EntryState::failed && failure == EntryFailure::handoffFailed);
  }
};

class AddressQueue {
 public:
  explicit AddressQueue(int retries = kWrongCodeRetries) : retries_(retries) {}

  // Appends those not queued already; answers how many were added.
  std::size_t Add(const std::vector<PickedAddress>& addresses);

  std::size_t Size() const { return entries_.size(); }
  const QueueEntry& At(std::size_t row) const { return entries_[row]; }
  QueueEntry& At(std::size_t row) { return entries_[row]; }
  // The row of an entry, none once it was removed.
  std::optional<std::size_t> RowOf(std::uint64_t id) const;

  // The first waiting entry, in queue order.
  std::optional<std::size_t> NextWaiting() const;

  // Every failed (or skipped) entry waits again with fresh tries; answers
  // the rows changed.
  std::vector<std::size_t> RetryFailed();
  // Gives the entry up as skipped, unless it is resolved already.
  bool Skip(std::size_t row);
  void Remove(std::size_t row);

  // The plain addresses of the resolved entries, one per line, in queue order.
  std::string PlainAddresses() const;
  // The hand-off records of the resolved entries, in queue order.
  std::vector<HandoffRecord> ResolvedRecords() const;

 private:
  int retries_;
  std::vector<QueueEntry> entries_;
  std::unordered_set<std::string> keys_;
  std::uint64_t nextId_ = 1;
};

}  // namespace tessaly
