/*
 * Turns one row's cell texts into per-cell line views. Each cell is trimmed, has its tabs replaced
 * and may be title-formatted, then is split at line feeds into one flat list that firstLine_
 * indexes. Start, then AddCell for each cell in order, then Finish must run in that sequence:
 * Finish writes the end offset and orders the cells by height for CellsReaching. Texts that had to
 * be rewritten live in rewritten_, which is reused from row to row.
 */
#include "table/detail/row_grid.h"

#include <algorithm>

#include "table/detail/title_format.h"
#include "table/detail/trim.h"
#include "textwidth/textwidth.h"

namespace table::detail {

namespace {

// Each tab becomes TabSpan() spaces whatever its column, and out is cleared first so that a reused
// scratch string holds only this text.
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

// A text without a feed gives one line, and a trailing feed gives an empty last line ("a\n" yields
// "a" and ""), so every cell has at least one line.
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
  // The formatted text is built before scratch is replaced, because after tab replacement text
  // views scratch itself.
  if (section.titleFormatting == Switch::kOn) {
    std::string formatted = FormatTitle(text);
    scratch = std::move(formatted);
    text = scratch;
  }
  return text;
}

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
  // Most rows are one line high throughout, and then already in order (time per row, report guard).
  if (cellLines_.size() == cellCount_) return;
  std::stable_sort(byHeight_.begin(), byHeight_.end(),
                   [&](std::size_t a, std::size_t b) { return LinesOf(a) > LinesOf(b); });
}

void RowGrid::Prepare(std::span<const std::string_view> cells, const TableSwitches& switches,
                      const SectionSettings& section) {
  Start(cells.size());
  // rewritten_ only grows, so its strings keep their buffers for later rows; views into them last
  // only until the next Prepare.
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
  // The first line is never left out, so a row that is drawn always shows at least one line.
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
    // When PrepareText returned a view of the caller's title rather than of the scratch string,
    // the text is copied so the result owns it.
    if (result.data() != text.data()) text.assign(result);
  }
  return prepared;
}

}  // namespace table::detail
