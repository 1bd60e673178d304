#include "queue/address_queue.h"

#include <algorithm>

#include "text/utf8.h"

namespace tessaly {

std::size_t AddressQueue::Add(const std::vector<PickedAddress>& addresses) {
  std::size_t added = 0;
  for (const PickedAddress& address : addresses) {
    if (entries_.size() >= kMostPickedAddresses) break;
    if (!keys_.insert(AddressKey(address)).second) continue;
    QueueEntry entry;
    entry.id = nextId_++;
    entry.address = address;
    entry.tries = CodeTries(retries_);
    entries_.push_back(std::move(entry));
    ++added;
  }
  return added;
}

std::optional<std::size_t> AddressQueue::RowOf(std::uint64_t id) const {
  // Rows keep their order and ids grow with it: a binary search.
  const auto found = std::lower_bound(entries_.begin(), entries_.end(), id,
                                      [](const QueueEntry& e, std::uint64_t v) { return e.id < v; });
  if (found == entries_.end() || found->id != id) return std::nullopt;
  return static_cast<std::size_t>(found - entries_.begin());
}

std::optional<std::size_t> AddressQueue::NextWaiting() const {
  for (std::size_t row = 0; row < entries_.size(); ++row)
    if (entries_[row].state == EntryState::waiting) return row;
  return std::nullopt;
}

std::vector<std::size_t> AddressQueue::RetryFailed() {
  std::vector<std::size_t> rows;
  for (std::size_t row = 0; row < entries_.size(); ++row) {
    QueueEntry& entry = entries_[row];
    if (entry.state != EntryState::failed || entry.Resolved()) continue;
    entry.state = EntryState::waiting;
    entry.failure = EntryFailure::none;
    entry.verdict = {};
    entry.reason.clear();
    entry.tries = CodeTries(retries_);
    rows.push_back(row);
  }
  return rows;
}

bool AddressQueue::Skip(std::size_t row) {
  QueueEntry& entry = entries_[row];
  if (entry.Resolved() || entry.state == EntryState::failed) return false;
  entry.state = EntryState::failed;
  entry.failure = EntryFailure::skipped;
  return true;
}

void AddressQueue::Remove(std::size_t row) {
  keys_.erase(AddressKey(entries_[row].address));
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(row));
}

std::string AddressQueue::PlainAddresses() const {
  std::string lines;
  for (const QueueEntry& entry : entries_) {
    if (!entry.Resolved() || entry.plain.empty()) continue;
    // The plain address is GBK as the boxes hold it; the clipboard takes UTF-8.
    lines += GbkToUtf8(entry.plain);
    lines += '\n';
  }
  return lines;
}

std::vector<HandoffRecord> AddressQueue::ResolvedRecords() const {
  std::vector<HandoffRecord> records;
  for (const QueueEntry& entry : entries_)
    if (entry.Resolved() && entry.record) records.push_back(*entry.record);
  return records;
}

}  // namespace tessaly
