#pragma once
// Compact storage of the appended body rows: their cell texts, unchanged, in append order.
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace table::detail {

// Rows are packed into large byte blocks (cell count and text lengths as variable-length numbers,
// then the texts) so that a table of many short cells costs little more than the texts themselves.
class RowStore {
 public:
  void Append(std::span<const std::string_view> cells);

  std::size_t RowCount() const { return rowCount_; }

  // Calls `visit` with each row's cells in append order. The views stay valid while the store lives.
  void ForEach(const std::function<void(std::span<const std::string_view>)>& visit) const;

 private:
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t used = 0;
  };

  char* Reserve(std::size_t size);

  std::vector<Block> blocks_;
  std::size_t rowCount_ = 0;
};

}  // namespace table::detail
