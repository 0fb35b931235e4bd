#pragma once
// PreparedTable: what layout hands to drawing.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "table/settings.h"

namespace table::detail {

// Alignment and padding texts that hold for every cell of one section. The paddings are measured
// once, under the width modes in force when the look is made, for all of the section's cells.
class SectionLook {
 public:
  SectionLook() = default;  // left aligned, no padding
  SectionLook(Alignment alignment, std::string_view leftPadding, std::string_view rightPadding);

  Alignment alignment() const { return alignment_; }
  const std::string& leftPadding() const { return leftPadding_; }
  const std::string& rightPadding() const { return rightPadding_; }
  std::size_t leftColumns() const { return leftColumns_; }
  std::size_t rightColumns() const { return rightColumns_; }

 private:
  Alignment alignment_ = Alignment::kLeft;
  std::string leftPadding_;
  std::string rightPadding_;
  std::size_t leftColumns_ = 0;
  std::size_t rightColumns_ = 0;
};

// The columns of the table and how each section's cells sit in them. The column count is the
// number of shown columns; a row's cells beyond its own end are empty texts.
struct PreparedTable {
  std::vector<std::size_t> shownColumns;  // the row cell drawn in each column, in order
  std::vector<std::size_t> columnWidths;  // one per column, padding included, at least 1 each
  SectionLook header;
  SectionLook bodyLook;
};

}  // namespace table::detail
