#pragma once
// PreparedTable: what layout hands to drawing.
#include <cstddef>
#include <functional>
#include <span>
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

// The kept visual lines of the header or of one body row. Each line is handed out on demand as
// column-count texts, so a tall cell beside many others never becomes a full lines × columns grid.
class VisualLines {
 public:
  virtual ~VisualLines() = default;
  virtual std::size_t LineCount() const = 0;
  // The texts of line i, one per column; valid until the next call.
  virtual std::span<const std::string_view> Line(std::size_t i) const = 0;
};

// The body rows in append order. They are prepared again on each visit, one row at a time (or, where
// that would give them back unchanged, taken as stored), so a table of many rows never holds more
// than one prepared row besides the stored cell texts.
class PreparedBody {
 public:
  virtual ~PreparedBody() = default;
  virtual std::size_t RowCount() const = 0;
  virtual void ForEachRow(const std::function<void(const VisualLines&)>& visit) const = 0;
};

struct PreparedTable {
  std::size_t columnCount = 0;
  const VisualLines* headerLines = nullptr;  // never null once prepared
  const PreparedBody* body = nullptr;        // never null once prepared
  std::vector<std::size_t> columnWidths;     // padding included, at least 1 each
  SectionLook header;
  SectionLook bodyLook;
};

}  // namespace table::detail
