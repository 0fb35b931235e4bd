#include "table/detail/layout.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "textwidth/textwidth.h"

namespace table::detail {

namespace {

SectionLook LookOf(const SectionSettings& section) {
  return SectionLook(section.alignment.value_or(Alignment::kLeft), section.padding.left, section.padding.right);
}

std::size_t PaddingColumns(const SectionSettings& section) {
  return textwidth::TextColumns(section.padding.left) + textwidth::TextColumns(section.padding.right);
}

// Widest line contribution per column, growing as wider rows turn up.
class WidthCollector {
 public:
  void Add(std::size_t column, std::size_t contribution) {
    if (column >= widths_.size()) widths_.resize(column + 1, 0);
    widths_[column] = std::max(widths_[column], contribution);
  }
  // A line filled up to the column count contributes its padding in the columns it does not reach.
  void AtLeast(std::size_t contribution) { floor_ = std::max(floor_, contribution); }

  std::vector<std::size_t> Widths(std::size_t columnCount) const {
    std::vector<std::size_t> widths(widths_);
    widths.resize(columnCount, 0);
    for (std::size_t& width : widths) width = std::max({width, floor_, std::size_t{1}});
    return widths;
  }

 private:
  std::vector<std::size_t> widths_;
  std::size_t floor_ = 0;
};

}  // namespace

PreparedTable LayOut(const RowGrid& header, const RowStore& rows, const TableSettings& settings) {
  const TableSwitches& switches = settings.switches;
  WidthCollector widths;

  // Only the cells that reach a line add to it; the others are empty there and add their padding,
  // which every line gives every column through the floor.
  std::size_t columnCount = header.CellCount();
  const std::size_t headerPadding = PaddingColumns(settings.header);
  for (std::size_t l = 0; l < header.LineCount(); ++l) {
    widths.AtLeast(headerPadding);
    for (const std::size_t c : header.CellsReaching(l)) {
      widths.Add(c, headerPadding + textwidth::TextColumns(header.At(l, c)));
    }
  }

  const std::size_t bodyPadding = PaddingColumns(settings.body);
  const bool hiding = switches.hideEmptyColumns == Switch::kOn && rows.RowCount() > 0;
  std::vector<bool> hasContent;  // only looked for when hiding
  std::vector<std::string_view> cells;
  RowGrid grid;
  for (RowStore::Reader reader(rows); reader.Next(cells);) {
    columnCount = std::max(columnCount, cells.size());
    if (hiding && hasContent.size() < cells.size()) hasContent.resize(cells.size(), false);
    grid.Prepare(cells, switches, settings.body);
    for (std::size_t l = 0; l < grid.LineCount(); ++l) {
      if (grid.IsLeftOut(l, switches)) continue;
      widths.AtLeast(bodyPadding);
      for (const std::size_t c : grid.CellsReaching(l)) {
        const std::string_view text = grid.At(l, c);
        if (hiding && !text.empty()) hasContent[c] = true;
        widths.Add(c, bodyPadding + textwidth::TextColumns(text));
      }
    }
  }

  PreparedTable prepared;
  prepared.header = LookOf(settings.header);
  prepared.bodyLook = LookOf(settings.body);
  hasContent.resize(columnCount, false);
  const std::vector<std::size_t> allWidths = widths.Widths(columnCount);
  for (std::size_t c = 0; c < columnCount; ++c) {
    if (hiding && !hasContent[c]) continue;
    prepared.shownColumns.push_back(c);
    prepared.columnWidths.push_back(allWidths[c]);
  }
  return prepared;
}

}  // namespace table::detail
