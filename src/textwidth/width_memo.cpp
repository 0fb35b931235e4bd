/*
 * Keeps a bounded least-recently-used memo of widths keyed by mode bits and text, under one mutex.
 * A list keeps entries newest first, and a hash index points each key at its list node. Store
 * evicts from the back until both the entry count and the byte total fit.
 */
#include "textwidth/detail/width_memo.h"

namespace textwidth::detail {

std::optional<std::size_t> WidthMemo::Find(std::uint8_t modes, std::string_view text) {
  const std::lock_guard lock(mutex_);
  const auto found = index_.find(Key{modes, text});
  if (found == index_.end()) return std::nullopt;
  order_.splice(order_.begin(), order_, found->second);
  return found->second->columns;
}

void WidthMemo::Store(std::uint8_t modes, std::string_view text, std::size_t columns) {
  // Nothing is stored at capacity 0, nor any text costing more than a kLargestShare fraction of
  // the byte budget.
  if (capacity_ == 0 || CostOf(text) > byteCapacity_ / kLargestShare) return;
  const std::lock_guard lock(mutex_);
  const auto found = index_.find(Key{modes, text});
  if (found != index_.end()) {  // another thread measured it meanwhile
    found->second->columns = columns;
    order_.splice(order_.begin(), order_, found->second);
    return;
  }
  order_.push_front(Entry{std::string(text), modes, columns});
  // The key views the text owned by the list entry, so eviction erases it from the index before
  // popping the entry.
  index_.emplace(Key{modes, order_.front().text}, order_.begin());
  bytes_ += CostOf(text);
  while (order_.size() > capacity_ || bytes_ > byteCapacity_) {
    const Entry& oldest = order_.back();
    bytes_ -= CostOf(oldest.text);
    index_.erase(Key{oldest.modes, oldest.text});
    order_.pop_back();
  }
}

void WidthMemo::Clear() {
  const std::lock_guard lock(mutex_);
  index_.clear();
  order_.clear();
  bytes_ = 0;
}

std::size_t WidthMemo::Size() const {
  const std::lock_guard lock(mutex_);
  return order_.size();
}

std::size_t WidthMemo::Bytes() const {
  const std::lock_guard lock(mutex_);
  return bytes_;
}

}  // namespace textwidth::detail
