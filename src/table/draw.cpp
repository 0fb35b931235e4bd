#include "table/detail/draw.h"

#include <algorithm>

#include "textwidth/textwidth.h"

namespace table::detail {

namespace {

bool IsOn(Switch value) { return value == Switch::kOn; }

void Repeat(std::string& out, std::string_view unit, long long count) {
  for (long long i = 0; i < count; ++i) out += unit;
}

// Cuts a text to at most `width` columns. The cutter takes some malformed escape sequences (such as
// ESC "[ 1m") as whole sequences that the measure counts as visible text, so a cut result can still
// measure wider; cutting again with a correspondingly smaller limit ends at the empty text at worst.
std::string FitWithin(std::string_view text, long long width) {
  long long limit = width;
  std::string fitted = textwidth::CutToWidth(text, limit);
  for (auto columns = static_cast<long long>(textwidth::TextColumns(fitted)); columns > width && limit > 0;
       columns = static_cast<long long>(textwidth::TextColumns(fitted))) {
    limit = std::max(0LL, limit - (columns - width));
    fitted = textwidth::CutToWidth(text, limit);
  }
  return fitted;
}

// What a cell leaves open at its end would take in the glyphs and cells after it. A command runs on
// to its terminator, so it gets one; a control sequence ends at the ESC of the reset sequence, which
// the measure and a terminal both take as the start of a new one; a UTF-8 sequence cut short ends at
// a zero width space (where no glyph stands between, the next cell's continuation bytes would join it).
void CloseOpenEnd(std::string& out, std::size_t start) {
  for (;;) {
    switch (textwidth::OpenEndOf(std::string_view(out).substr(start))) {
      case textwidth::OpenEnd::kNone: return;
      case textwidth::OpenEnd::kCommand: out += "\x1b\\"; break;
      case textwidth::OpenEnd::kControlSequence: out += "\x1b[0m"; break;
      case textwidth::OpenEnd::kUtf8Sequence: out += "\u200B"; break;
    }
  }
}

struct RuleGlyphs {
  const std::string& left;
  const std::string& junction;
  const std::string& right;
};

RuleGlyphs GlyphsOf(RuleKind kind, const GlyphSet& glyphs) {
  switch (kind) {
    case RuleKind::kTop: return {glyphs.topLeft, glyphs.topJunction, glyphs.topRight};
    case RuleKind::kBottom: return {glyphs.bottomLeft, glyphs.bottomJunction, glyphs.bottomRight};
    case RuleKind::kHeader:
    case RuleKind::kBetweenRows: break;
  }
  return {glyphs.leftTee, glyphs.cross, glyphs.rightTee};
}

}  // namespace

SectionLook::SectionLook(Alignment alignment, std::string_view leftPadding, std::string_view rightPadding)
    : alignment_(alignment),
      leftPadding_(leftPadding),
      rightPadding_(rightPadding),
      leftColumns_(textwidth::TextColumns(leftPadding)),
      rightColumns_(textwidth::TextColumns(rightPadding)) {}

void PlaceCell(std::string& out, std::string_view text, std::size_t width, const SectionLook& look) {
  if (width < 1) return;
  const std::size_t start = out.size();
  const auto w = static_cast<long long>(width);
  const std::string_view leftPadding = look.leftPadding();
  const std::string_view rightPadding = look.rightPadding();
  const auto leftColumns = static_cast<long long>(look.leftColumns());
  const auto rightColumns = static_cast<long long>(look.rightColumns());

  const long long room = std::max(0LL, w - leftColumns - rightColumns);
  std::string cut;
  auto textColumns = static_cast<long long>(textwidth::TextColumns(text));
  if (textColumns > room) {
    cut = FitWithin(text, room);
    text = cut;
    textColumns = static_cast<long long>(textwidth::TextColumns(text));
  }

  const long long spare = std::max(0LL, w - textColumns);
  const std::string_view leftUnit = leftPadding.empty() ? std::string_view(" ") : leftPadding;
  const std::string_view rightUnit = rightPadding.empty() ? std::string_view(" ") : rightPadding;

  switch (look.alignment()) {
    case Alignment::kLeft:
      out += leftPadding;
      out += text;
      Repeat(out, rightUnit, spare - leftColumns);
      break;
    case Alignment::kCenter: {
      const long long gap = spare - leftColumns - rightColumns;
      const long long before = gap / 2;
      Repeat(out, leftUnit, before);
      out += leftPadding;
      out += text;
      out += rightPadding;
      Repeat(out, rightUnit, gap - before);
      break;
    }
    case Alignment::kRight:
      Repeat(out, leftUnit, spare - rightColumns);
      out += text;
      out += rightPadding;
      break;
  }

  // Final fit, measured on the placed text as a whole: escape sequences and UTF-8 cut short in the
  // parts can join across them.
  CloseOpenEnd(out, start);
  auto columns = static_cast<long long>(textwidth::TextColumns(std::string_view(out).substr(start)));
  if (columns > w) {
    std::string fitted = FitWithin(std::string_view(out).substr(start), w);
    out.resize(start);
    out += fitted;
    columns = static_cast<long long>(textwidth::TextColumns(fitted));
  }
  if (columns < w) out.append(static_cast<std::size_t>(w - columns), ' ');
}

TableWriter::TableWriter(const PreparedTable& table, const TableStyle& style, lineout::LineOutput& output)
    : table_(table), style_(style), output_(output) {}

void TableWriter::Header(const RowGrid& header, std::size_t rowCount) {
  if (IsOn(style_.frameTop) && IsOn(style_.topRule)) Rule(RuleKind::kTop);
  for (std::size_t l = 0; l < header.LineCount(); ++l) Text(header, l, table_.header);
  if (IsOn(style_.headerRule) && rowCount > 0) Rule(RuleKind::kHeader);
  hasContent_ = header.LineCount() > 0;
}

void TableWriter::Row(const RowGrid& row, const TableSwitches& switches) {
  if (IsOn(style_.rowRules) && rowsWritten_ > 0) Rule(RuleKind::kBetweenRows);
  for (std::size_t l = 0; l < row.LineCount(); ++l) {
    if (!row.IsLeftOut(l, switches)) Text(row, l, table_.bodyLook);
  }
  ++rowsWritten_;
  hasContent_ = true;
}

void TableWriter::End() {
  if (IsOn(style_.frameBottom) && IsOn(style_.bottomRule) && hasContent_) Rule(RuleKind::kBottom);
}

void TableWriter::Rule(RuleKind kind) {
  const GlyphSet& glyphs = *style_.glyphs;
  const RuleGlyphs ends = GlyphsOf(kind, glyphs);
  line_.clear();
  if (IsOn(style_.frameLeft)) line_ += ends.left;
  for (std::size_t j = 0; j < table_.columnWidths.size(); ++j) {
    if (j > 0 && IsOn(style_.columnRules)) line_ += ends.junction;
    Repeat(line_, glyphs.horizontal, static_cast<long long>(table_.columnWidths[j]));
  }
  Finish(ends.right);
}

void TableWriter::Text(const RowGrid& grid, std::size_t line, const SectionLook& look) {
  const std::string& vertical = style_.glyphs->vertical;
  line_.clear();
  if (IsOn(style_.frameLeft)) line_ += vertical;
  for (std::size_t j = 0; j < table_.columnWidths.size(); ++j) {
    if (j > 0 && IsOn(style_.columnRules)) line_ += vertical;
    PlaceCell(line_, grid.At(line, table_.shownColumns[j]), table_.columnWidths[j], look);
  }
  Finish(vertical);
}

void TableWriter::Finish(std::string_view rightEnd) {
  if (IsOn(style_.frameRight)) line_ += rightEnd;
  line_ += '\n';
  output_.WriteLine(line_);
}

}  // namespace table::detail
