#pragma once
// Preparing a row of cells: trimming, tab replacement, title formatting and splitting into lines.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "table/settings.h"

namespace table::detail {

// One row after preparation: each cell's text split into its lines. The row has as many visual
// lines as its tallest cell; a cell shows the empty text on the lines it does not reach. Nothing
// is kept per line × cell, so memory and work follow the texts. Reused from row to row to keep
// allocations down (the report guard's time per row).
class RowGrid {
 public:
  std::size_t CellCount() const { return cellCount_; }
  std::size_t LineCount() const { return byHeight_.empty() ? 0 : LinesOf(byHeight_.front()); }
  std::size_t LinesOf(std::size_t cell) const { return firstLine_[cell + 1] - firstLine_[cell]; }
  // The cell's text on a line, the empty text where the cell has fewer lines or the row fewer cells.
  std::string_view At(std::size_t line, std::size_t cell) const {
    return cell < cellCount_ && line < LinesOf(cell) ? cellLines_[firstLine_[cell] + line] : std::string_view{};
  }
  // The cells that reach down to `line`, tallest first; every other cell is empty there.
  std::span<const std::size_t> CellsReaching(std::size_t line) const;

  // Trims each cell, replaces its tabs, applies title formatting when the section asks for it and
  // splits it at line feeds. Views into `cells` stay in the grid, so they must outlive its use.
  void Prepare(std::span<const std::string_view> cells, const TableSwitches& switches, const SectionSettings& section);
  // Only splits texts prepared before (the header's titles); like Prepare, it keeps views into them.
  void Split(std::span<const std::string> texts);

  // With skip blank lines on, a line after the first whose cells all trim to nothing is left out.
  bool IsLeftOut(std::size_t line, const TableSwitches& switches) const;

 private:
  void Start(std::size_t cellCount);
  void AddCell(std::size_t cell, std::string_view text);
  void Finish();

  std::size_t cellCount_ = 0;
  std::vector<std::string> rewritten_;       // cell texts changed by tab replacement or formatting
  std::vector<std::string_view> cellLines_;  // every cell's lines, cell after cell
  std::vector<std::size_t> firstLine_;       // where each cell's lines start in cellLines_, and the end
  std::vector<std::size_t> byHeight_;        // the cells, tallest first
};

// The titles prepared under the header settings given (trimmed, tabs replaced, formatted), one text
// per title, still to be split into lines.
using PreparedTitles = std::vector<std::string>;

PreparedTitles PrepareHeader(std::span<const std::string_view> titles, const TableSwitches& switches,
                             const SectionSettings& header);

}  // namespace table::detail
