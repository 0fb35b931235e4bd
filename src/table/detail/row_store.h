#pragma once
// Compact storage of the appended body rows: their cell texts, unchanged, in append order.
#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace table::detail {

// Rows are packed into large byte blocks (cell count and text lengths as variable-length numbers,
// then the texts), so that a row costs its texts and a few bytes more. Kept for the report guard's
// peak-memory figure: the 349,519 rows of empty records of a 1 MiB reply take 3 MB here; a text
// object or a view per cell would take 78 or 39 MB, past 128 MiB beside the decoded records.
class RowStore {
 public:
  void Append(std::span<const std::string_view> cells);

  std::size_t RowCount() const { return rowCount_; }

  // Reads the rows back in append order; the views stay valid while the store lives.
  class Reader {
   public:
    explicit Reader(const RowStore& store) : store_(store) {}
    // Puts the next row's cells into `cells`; false after the last row.
    bool Next(std::vector<std::string_view>& cells);

   private:
    const RowStore& store_;
    std::size_t block_ = 0;
    std::size_t offset_ = 0;
  };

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
