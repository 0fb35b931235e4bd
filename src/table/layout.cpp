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

// Trims the text, replaces its tabs and applies title formatting when the section asks for it. The
// result views `cell` when nothing had to be rewritten, otherwise `scratch`.
std::string_view PrepareText(std::string_view cell, const TableSwitches& switches, const SectionSettings& section,
                             std::string& scratch) {
  std::string_view text = TrimCell(cell, switches);
  if (text.find('\t') != std::string_view::npos) {
    ReplaceTabs(text, scratch);
    text = scratch;
  }
  if (section.titleFormatting == Switch::kOn) {
    std::string formatted = FormatTitle(text);
    scratch = std::move(formatted);
    text = scratch;
  }
  return text;
}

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

std::span<const std::size_t> RowGrid::CellsReaching(std::size_t line) const {
  if (line == 0) return byHeight_;  // every cell has at least one line
  const auto end =
      std::partition_point(byHeight_.begin(), byHeight_.end(), [&](std::size_t cell) { return LinesOf(cell) > line; });
  return std::span<const std::size_t>(byHeight_.data(), static_cast<std::size_t>(end - byHeight_.begin()));
}

void RowGrid::Start(std::size_t cellCount) {
  cellCount_ = cellCount;
  cellLines_.clear();
  firstLine_.resize(cellCount + 1);
}

void RowGrid::AddCell(std::size_t cell, std::string_view text) {
  firstLine_[cell] = cellLines_.size();
  SplitLines(text, cellLines_);
}

void RowGrid::Finish() {
  firstLine_[cellCount_] = cellLines_.size();
  byHeight_.resize(cellCount_);
  for (std::size_t c = 0; c < cellCount_; ++c) byHeight_[c] = c;
  // Most rows are one line high throughout, and then already in order.
  if (cellLines_.size() == cellCount_) return;
  std::stable_sort(byHeight_.begin(), byHeight_.end(),
                   [&](std::size_t a, std::size_t b) { return LinesOf(a) > LinesOf(b); });
}

void RowGrid::Prepare(std::span<const std::string_view> cells, const TableSwitches& switches,
                      const SectionSettings& section) {
  Start(cells.size());
  if (rewritten_.size() < cellCount_) rewritten_.resize(cellCount_);
  for (std::size_t c = 0; c < cellCount_; ++c) AddCell(c, PrepareText(cells[c], switches, section, rewritten_[c]));
  Finish();
}

void RowGrid::Split(std::span<const std::string> texts) {
  Start(texts.size());
  for (std::size_t c = 0; c < cellCount_; ++c) AddCell(c, texts[c]);
  Finish();
}

bool RowGrid::IsLeftOut(std::size_t line, const TableSwitches& switches) const {
  if (line == 0 || switches.skipBlankLines != Switch::kOn) return false;
  for (const std::size_t c : CellsReaching(line)) {
    if (!TrimCell(At(line, c), switches).empty()) return false;
  }
  return true;
}

PreparedTitles PrepareHeader(std::span<const std::string_view> titles, const TableSwitches& switches,
                             const SectionSettings& header) {
  PreparedTitles prepared(titles.size());
  for (std::size_t c = 0; c < titles.size(); ++c) {
    std::string& text = prepared[c];
    const std::string_view result = PrepareText(titles[c], switches, header, text);
    if (result.data() != text.data()) text.assign(result);
  }
  return prepared;
}

// The kept lines of one prepared row (or of the header), each handed out across the shown columns.
class TableLayout::GridLines final : public VisualLines {
 public:
  GridLines(const RowGrid& grid, const std::vector<std::size_t>& shownColumns)
      : grid_(grid), shownColumns_(shownColumns) {}

  // Keeps the grid's lines that are not left out under `switches` (all of them when null).
  void Keep(const TableSwitches* switches) {
    kept_.clear();
    for (std::size_t l = 0; l < grid_.LineCount(); ++l) {
      if (switches == nullptr || !grid_.IsLeftOut(l, *switches)) kept_.push_back(l);
    }
  }

  std::size_t LineCount() const override { return kept_.size(); }

  std::span<const std::string_view> Line(std::size_t i) const override {
    const std::size_t line = kept_[i];
    texts_.assign(shownColumns_.size(), std::string_view{});
    for (std::size_t j = 0; j < shownColumns_.size(); ++j) {
      const std::size_t c = shownColumns_[j];
      if (c < grid_.CellCount()) texts_[j] = grid_.At(line, c);
    }
    return texts_;
  }

 private:
  const RowGrid& grid_;
  const std::vector<std::size_t>& shownColumns_;
  std::vector<std::size_t> kept_;
  mutable std::vector<std::string_view> texts_;
};

TableLayout::TableLayout(const PreparedTitles& header, const RowStore& rows, const TableSettings& settings)
    : titles_(header), rows_(rows), settings_(settings) {}

TableLayout::~TableLayout() = default;

PreparedTable TableLayout::Prepare() {
  const TableSwitches& switches = settings_.switches;
  WidthCollector widths;

  // Only the cells that reach a line add to it; the others are empty there and add their padding,
  // which every line gives every column through the floor.
  columnCount_ = titles_.size();
  headerGrid_.Split(titles_);
  const std::size_t headerPadding = PaddingColumns(settings_.header);
  for (std::size_t l = 0; l < headerGrid_.LineCount(); ++l) {
    widths.AtLeast(headerPadding);
    for (const std::size_t c : headerGrid_.CellsReaching(l)) {
      widths.Add(c, headerPadding + textwidth::TextColumns(headerGrid_.At(l, c)));
    }
  }

  const std::size_t bodyPadding = PaddingColumns(settings_.body);
  const bool hiding = switches.hideEmptyColumns == Switch::kOn && rows_.RowCount() > 0;
  std::vector<bool> hasContent;  // only looked for when hiding
  const auto measure = [&](std::size_t cell, std::string_view text) {
    if (hiding && !text.empty()) hasContent[cell] = true;
    widths.Add(cell, bodyPadding + textwidth::TextColumns(text));
  };
  RowGrid grid;
  rows_.ForEach([&](std::span<const std::string_view> cells) {
    columnCount_ = std::max(columnCount_, cells.size());
    if (hiding && hasContent.size() < cells.size()) hasContent.resize(cells.size(), false);
    grid.Prepare(cells, switches, settings_.body);
    for (std::size_t l = 0; l < grid.LineCount(); ++l) {
      if (grid.IsLeftOut(l, switches)) continue;
      widths.AtLeast(bodyPadding);
      for (const std::size_t c : grid.CellsReaching(l)) measure(c, grid.At(l, c));
    }
  });

  PreparedTable prepared;
  prepared.body = this;
  prepared.header = LookOf(settings_.header);
  prepared.bodyLook = LookOf(settings_.body);

  hasContent.resize(columnCount_, false);
  shownColumns_.clear();
  shownColumns_.reserve(columnCount_);
  for (std::size_t c = 0; c < columnCount_; ++c) {
    if (!hiding || hasContent[c]) shownColumns_.push_back(c);
  }

  const std::vector<std::size_t> allWidths = widths.Widths(columnCount_);
  prepared.columnWidths.reserve(shownColumns_.size());
  for (const std::size_t c : shownColumns_) prepared.columnWidths.push_back(allWidths[c]);
  prepared.columnCount = shownColumns_.size();
  headerLines_ = std::make_unique<GridLines>(headerGrid_, shownColumns_);
  headerLines_->Keep(nullptr);  // header lines are never left out
  prepared.headerLines = headerLines_.get();
  return prepared;
}

void TableLayout::ForEachRow(const std::function<void(const VisualLines&)>& visit) const {
  const TableSwitches& switches = settings_.switches;
  RowGrid grid;
  GridLines lines(grid, shownColumns_);
  rows_.ForEach([&](std::span<const std::string_view> cells) {
    grid.Prepare(cells, switches, settings_.body);
    lines.Keep(&switches);
    visit(lines);
  });
}

}  // namespace table::detail
