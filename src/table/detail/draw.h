#pragma once
// Table drawing: the lines of a laid-out table as a framed grid, one whole line per write.
#include <cstddef>
#include <string>
#include <string_view>

#include "lineout/lineout.h"
#include "table/detail/prepared_table.h"
#include "table/detail/row_grid.h"
#include "table/settings.h"
#include "table/style.h"

namespace table::detail {

enum class RuleKind { kTop, kHeader, kBetweenRows, kBottom };

// Writes a table in line order as the style's switches allow: top rule and header lines first,
// then each body row as it is handed over, then the bottom rule. Each line is built whole in one
// buffer, which keeps its memory from line to line (the report guard's time per row). Failed writes
// are not examined.
class TableWriter {
 public:
  TableWriter(const PreparedTable& table, const TableStyle& style, lineout::LineOutput& output);

  // The top rule, every header line and, when `rowCount` body rows follow, the header rule.
  void Header(const RowGrid& header, std::size_t rowCount);
  // The lines of one body row that `switches` keep; with row rules on, a rule above every row but
  // the first.
  void Row(const RowGrid& row, const TableSwitches& switches);
  // The bottom rule, when a header line or a body row was written.
  void End();

 private:
  void Rule(RuleKind kind);
  void Text(const RowGrid& grid, std::size_t line, const SectionLook& look);
  void Finish(std::string_view rightEnd);

  const PreparedTable& table_;
  const TableStyle& style_;
  lineout::LineOutput& output_;
  std::string line_;
  std::size_t rowsWritten_ = 0;
  bool hasContent_ = false;
};

// Appends `text` placed in a cell exactly `width` terminal columns wide (nothing when width is 0):
// padding, alignment fill, then a final fit that cuts or pads the result to the width.
void PlaceCell(std::string& out, std::string_view text, std::size_t width, const SectionLook& look);

}  // namespace table::detail
