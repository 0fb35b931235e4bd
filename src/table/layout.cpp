#include "table/detail/layout.h"

#include <algorithm>

#include "table/detail/title_format.h"
#include "table/detail/trim.h"
#include "textwidth/textwidth.h"

namespace table::detail {

namespace {

void ReplaceTabs(std::string_view text, std::string& out) {
  const auto span = static_cast<std::size_t>(textwidth::TabSpan());
  out.clear();
  for (const char c : text) {
    if (c == '\t') {
      out.append(span, ' ');
    } else {
      out += c;
    }
  }
}

void SplitLines(std::string_view text, std::vector<std::string_view>& lines) {
  for (;;) {
    const std::size_t feed = text.find('\n');
    if (feed == std::string_view::npos) {
      lines.push_back(text);
      return;
    }
    lines.push_back(text.substr(0, feed));
    text.remove_prefix(feed + 1);
  }
}

SectionLook LookOf(const SectionSettings& section) {
  return SectionLook{section.alignment.value_or(Alignment::kLeft), section.padding.left,
                     section.padding.right};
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

void RowGrid::Prepare(std::span<const std::string_view> cells, const TableSwitches& switches,
                      const SectionSettings& section) {
  cellCount_ = cells.size();
  if (rewritten_.size() < cellCount_) rewritten_.resize(cellCount_);
  cellLines_.clear();
  firstLine_.clear();
  for (std::size_t c = 0; c < cellCount_; ++c) {
    std::string_view text = TrimCell(cells[c], switches);
    if (text.find('\t') != std::string_view::npos) {
      ReplaceTabs(text, rewritten_[c]);
      text = rewritten_[c];
    }
    if (section.titleFormatting == Switch::kOn) {
      std::string formatted = FormatTitle(text);
      rewritten_[c] = std::move(formatted);
      text = rewritten_[c];
    }
    firstLine_.push_back(cellLines_.size());
    SplitLines(text, cellLines_);
  }
  firstLine_.push_back(cellLines_.size());

  lineCount_ = 0;
  for (std::size_t c = 0; c < cellCount_; ++c) lineCount_ = std::max(lineCount_, firstLine_[c + 1] - firstLine_[c]);
  texts_.assign(lineCount_ * cellCount_, std::string_view{});
  for (std::size_t c = 0; c < cellCount_; ++c) {
    for (std::size_t i = firstLine_[c]; i < firstLine_[c + 1]; ++i) {
      texts_[(i - firstLine_[c]) * cellCount_ + c] = cellLines_[i];
    }
  }
}

bool RowGrid::IsLeftOut(std::size_t line, const TableSwitches& switches) const {
  if (line == 0 || switches.skipBlankLines != Switch::kOn) return false;
  for (std::size_t c = 0; c < cellCount_; ++c) {
    if (!TrimCell(At(line, c), switches).empty()) return false;
  }
  return true;
}

HeaderGrid PrepareHeader(std::span<const std::string_view> titles, const TableSwitches& switches,
                         const SectionSettings& header) {
  RowGrid grid;
  grid.Prepare(titles, switches, header);
  HeaderGrid lines(grid.LineCount());
  for (std::size_t l = 0; l < grid.LineCount(); ++l) {
    for (std::size_t c = 0; c < grid.CellCount(); ++c) lines[l].emplace_back(grid.At(l, c));
  }
  return lines;
}

TableLayout::TableLayout(const HeaderGrid& header, const RowStore& rows, const TableSettings& settings)
    : header_(header), rows_(rows), settings_(settings) {}

PreparedTable TableLayout::Prepare() {
  const TableSwitches& switches = settings_.switches;
  WidthCollector widths;

  columnCount_ = header_.empty() ? 0 : header_.front().size();
  const std::size_t headerPadding = PaddingColumns(settings_.header);
  for (const auto& line : header_) {
    widths.AtLeast(headerPadding);
    for (std::size_t c = 0; c < line.size(); ++c) {
      widths.Add(c, headerPadding + textwidth::TextColumns(line[c]));
    }
  }

  const std::size_t bodyPadding = PaddingColumns(settings_.body);
  std::vector<bool> hasContent;
  RowGrid grid;
  rows_.ForEach([&](std::span<const std::string_view> cells) {
    columnCount_ = std::max(columnCount_, cells.size());
    if (hasContent.size() < cells.size()) hasContent.resize(cells.size(), false);
    grid.Prepare(cells, switches, settings_.body);
    for (std::size_t l = 0; l < grid.LineCount(); ++l) {
      if (grid.IsLeftOut(l, switches)) continue;
      widths.AtLeast(bodyPadding);
      for (std::size_t c = 0; c < grid.CellCount(); ++c) {
        const std::string_view text = grid.At(l, c);
        if (!text.empty()) hasContent[c] = true;
        widths.Add(c, bodyPadding + textwidth::TextColumns(text));
      }
    }
  });

  PreparedTable prepared;
  prepared.body = this;
  prepared.header = LookOf(settings_.header);
  prepared.bodyLook = LookOf(settings_.body);

  const bool hiding = switches.hideEmptyColumns == Switch::kOn && rows_.RowCount() > 0;
  hasContent.resize(columnCount_, false);
  shownColumns_.clear();
  for (std::size_t c = 0; c < columnCount_; ++c) {
    if (!hiding || hasContent[c]) shownColumns_.push_back(c);
  }

  const std::vector<std::size_t> allWidths = widths.Widths(columnCount_);
  for (const std::size_t c : shownColumns_) prepared.columnWidths.push_back(allWidths[c]);
  prepared.columnCount = shownColumns_.size();
  for (const auto& line : header_) {
    std::vector<std::string>& shown = prepared.headerLines.emplace_back();
    for (const std::size_t c : shownColumns_) shown.push_back(c < line.size() ? line[c] : std::string());
  }
  return prepared;
}

void TableLayout::ForEachRow(const std::function<void(const VisualLines&)>& visit) const {
  const TableSwitches& switches = settings_.switches;
  RowGrid grid;
  std::vector<std::string_view> texts;
  rows_.ForEach([&](std::span<const std::string_view> cells) {
    grid.Prepare(cells, switches, settings_.body);
    texts.clear();
    for (std::size_t l = 0; l < grid.LineCount(); ++l) {
      if (grid.IsLeftOut(l, switches)) continue;
      for (const std::size_t c : shownColumns_) {
        texts.push_back(c < grid.CellCount() ? grid.At(l, c) : std::string_view{});
      }
    }
    visit(VisualLines{texts, shownColumns_.size()});
  });
}

}  // namespace table::detail
