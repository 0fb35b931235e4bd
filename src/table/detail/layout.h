#pragma once
// Cell layout: preparing rows of cells into visual lines and finding the column widths.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "table/detail/prepared_table.h"
#include "table/detail/row_store.h"
#include "table/settings.h"

namespace table::detail {

// One row after preparation: as many visual lines as its tallest cell, each with the row's own
// number of cells. Reused from row to row to keep allocations down.
class RowGrid {
 public:
  std::size_t CellCount() const { return cellCount_; }
  std::size_t LineCount() const { return lineCount_; }
  std::string_view At(std::size_t line, std::size_t cell) const { return texts_[line * cellCount_ + cell]; }

  // Trims each cell, replaces its tabs, applies title formatting when the section asks for it and
  // splits it at line feeds. Views into `cells` stay in the grid, so they must outlive its use.
  void Prepare(std::span<const std::string_view> cells, const TableSwitches& switches,
               const SectionSettings& section);

  // With skip blank lines on, a line after the first whose cells all trim to nothing is left out.
  bool IsLeftOut(std::size_t line, const TableSwitches& switches) const;

 private:
  std::size_t cellCount_ = 0;
  std::size_t lineCount_ = 0;
  std::vector<std::string_view> texts_;      // lineCount_ × cellCount_, line after line
  std::vector<std::string> rewritten_;       // cell texts changed by tab replacement or formatting
  std::vector<std::string_view> cellLines_;  // every cell's lines, cell after cell
  std::vector<std::size_t> firstLine_;       // where each cell's lines start in cellLines_
};

using HeaderGrid = std::vector<std::vector<std::string>>;

// The titles prepared under the header settings given: lines × titles.
HeaderGrid PrepareHeader(std::span<const std::string_view> titles, const TableSwitches& switches,
                         const SectionSettings& header);

// Rendering-time layout over the stored header and rows. Prepare() measures every kept line once
// to find the column count and widths; the body is prepared again, row by row, when drawn.
class TableLayout final : public PreparedBody {
 public:
  TableLayout(const HeaderGrid& header, const RowStore& rows, const TableSettings& settings);

  PreparedTable Prepare();

  std::size_t RowCount() const override { return rows_.RowCount(); }
  void ForEachRow(const std::function<void(const VisualLines&)>& visit) const override;

 private:
  const HeaderGrid& header_;
  const RowStore& rows_;
  const TableSettings& settings_;
  std::size_t columnCount_ = 0;            // before hiding empty columns
  std::vector<std::size_t> shownColumns_;  // the columns drawn, in order
};

}  // namespace table::detail
