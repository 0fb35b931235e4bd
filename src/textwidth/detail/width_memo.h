#pragma once
// A bounded, thread-safe memo of measured widths, keyed by mode bits and text, least recently used
// entries dropped first. It is bounded both in entries and in bytes (texts plus bookkeeping), so
// long texts cannot pile up; a text too long for a fair share of the bytes is not kept at all.
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace textwidth::detail {

class WidthMemo {
 public:
  // Bookkeeping bytes counted per entry besides its text: list node, index node and bucket.
  static constexpr std::size_t kEntryOverhead = 128;
  // At most this fraction of byteCapacity for one entry.
  static constexpr std::size_t kLargestShare = 16;

  WidthMemo(std::size_t capacity, std::size_t byteCapacity) : capacity_(capacity), byteCapacity_(byteCapacity) {}
  WidthMemo(const WidthMemo&) = delete;
  WidthMemo& operator=(const WidthMemo&) = delete;

  // The stored width, which becomes the most recently used entry.
  std::optional<std::size_t> Find(std::uint8_t modes, std::string_view text);
  // Stores a width as the most recently used entry, dropping the least recently used beyond capacity.
  void Store(std::uint8_t modes, std::string_view text, std::size_t columns);
  void Clear();
  std::size_t Size() const;
  // Bytes held as counted against byteCapacity.
  std::size_t Bytes() const;

 private:
  struct Entry {
    std::string text;
    std::uint8_t modes;
    std::size_t columns;
  };
  // Views into the entries' own texts, which stay put while the entries live in the list.
  struct Key {
    std::uint8_t modes;
    std::string_view text;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept {
      return std::hash<std::string_view>{}(key.text) ^ (std::size_t{key.modes} * 0x9E3779B97F4A7C15ull);
    }
  };
  using Order = std::list<Entry>;  // most recently used first

  static std::size_t CostOf(std::string_view text) { return text.size() + kEntryOverhead; }

  const std::size_t capacity_;
  const std::size_t byteCapacity_;
  mutable std::mutex mutex_;
  std::size_t bytes_ = 0;
  Order order_;
  std::unordered_map<Key, Order::iterator, KeyHash> index_;
};

}  // namespace textwidth::detail
