#include "table/detail/draw.h"

#include <algorithm>

#include "text/utf8.h"
#include "textwidth/textwidth.h"

namespace table::detail {

namespace {

bool IsOn(Switch value) { return value == Switch::kOn; }

// Texts that are valid UTF-8 without control characters (ESC included) measure the same alone as
// inside a longer text, so the width of a cell built from them is the sum of its parts.
bool MeasuresAlike(std::string_view text) {
  bool ascii = true;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
    if (byte >= 0x80) ascii = false;
  }
  return ascii || text::IsValidUtf8(text);
}

std::size_t Repeat(std::string& out, std::string_view unit, long long count) {
  if (count <= 0) return 0;
  const auto times = static_cast<std::size_t>(count);
  if (unit.size() == 1) {
    out.append(times, unit.front());
  } else {
    for (std::size_t i = 0; i < times; ++i) out += unit;
  }
  return times;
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

std::size_t LineBytesEstimate(std::span<const std::size_t> widths) {
  std::size_t bytes = 8;
  for (const std::size_t width : widths) bytes += width + 4;
  return bytes;
}

}  // namespace

void PlaceCell(std::string& out, std::string_view text, std::size_t width, Alignment alignment,
               std::string_view leftPadding, std::string_view rightPadding) {
  if (width < 1) return;
  const std::size_t start = out.size();
  const auto w = static_cast<long long>(width);
  const auto leftColumns = static_cast<long long>(textwidth::TextColumns(leftPadding));
  const auto rightColumns = static_cast<long long>(textwidth::TextColumns(rightPadding));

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
  const long long leftUnitColumns = leftPadding.empty() ? 1 : leftColumns;
  const long long rightUnitColumns = rightPadding.empty() ? 1 : rightColumns;

  long long columns = textColumns;
  switch (alignment) {
    case Alignment::kLeft: {
      out += leftPadding;
      out += text;
      const std::size_t fills = Repeat(out, rightUnit, spare - leftColumns);
      columns += leftColumns + static_cast<long long>(fills) * rightUnitColumns;
      break;
    }
    case Alignment::kCenter: {
      const long long gap = spare - leftColumns - rightColumns;
      const long long before = gap / 2;
      const std::size_t leftFills = Repeat(out, leftUnit, before);
      out += leftPadding;
      out += text;
      out += rightPadding;
      const std::size_t rightFills = Repeat(out, rightUnit, gap - before);
      columns += static_cast<long long>(leftFills) * leftUnitColumns + leftColumns + rightColumns +
                 static_cast<long long>(rightFills) * rightUnitColumns;
      break;
    }
    case Alignment::kRight: {
      const std::size_t fills = Repeat(out, leftUnit, spare - rightColumns);
      out += text;
      out += rightPadding;
      columns += static_cast<long long>(fills) * leftUnitColumns + rightColumns;
      break;
    }
  }

  // Final fit, measured on the placed text as a whole unless its parts are known to add up.
  if (!MeasuresAlike(leftPadding) || !MeasuresAlike(rightPadding) || !MeasuresAlike(text)) {
    CloseOpenEnd(out, start);
    columns = static_cast<long long>(textwidth::TextColumns(std::string_view(out).substr(start)));
  }
  if (columns > w) {
    std::string fitted = FitWithin(std::string_view(out).substr(start), w);
    out.resize(start);
    out += fitted;
    columns = static_cast<long long>(textwidth::TextColumns(fitted));
  }
  if (columns < w) out.append(static_cast<std::size_t>(w - columns), ' ');
}

void DrawRuleLine(RuleKind kind, std::span<const std::size_t> widths, const TableStyle& style,
                  lineout::LineOutput& output) {
  const GlyphSet& glyphs = *style.glyphs;
  const RuleGlyphs ends = GlyphsOf(kind, glyphs);
  std::string line;
  line.reserve(LineBytesEstimate(widths) * glyphs.horizontal.size());
  if (IsOn(style.frameLeft)) line += ends.left;
  for (std::size_t j = 0; j < widths.size(); ++j) {
    if (j > 0 && IsOn(style.columnRules)) line += ends.junction;
    for (std::size_t i = 0; i < widths[j]; ++i) line += glyphs.horizontal;
  }
  if (IsOn(style.frameRight)) line += ends.right;
  line += '\n';
  output.WriteLine(line);
}

void DrawTextLine(std::span<const std::string_view> texts, std::span<const std::size_t> widths, const SectionLook& look,
                  const TableStyle& style, lineout::LineOutput& output) {
  const std::string& vertical = style.glyphs->vertical;
  std::string line;
  line.reserve(LineBytesEstimate(widths) * 2);
  if (IsOn(style.frameLeft)) line += vertical;
  for (std::size_t j = 0; j < widths.size(); ++j) {
    if (j > 0 && IsOn(style.columnRules)) line += vertical;
    const std::string_view text = j < texts.size() ? texts[j] : std::string_view{};
    PlaceCell(line, text, widths[j], look.alignment, look.leftPadding, look.rightPadding);
  }
  if (IsOn(style.frameRight)) line += vertical;
  line += '\n';
  output.WriteLine(line);
}

void DrawTable(const PreparedTable& table, const TableStyle& style, lineout::LineOutput& output) {
  const std::span<const std::size_t> widths = table.columnWidths;
  const std::size_t rowCount = table.body->RowCount();

  if (IsOn(style.frameTop) && IsOn(style.topRule)) DrawRuleLine(RuleKind::kTop, widths, style, output);

  const VisualLines& header = *table.headerLines;
  for (std::size_t i = 0; i < header.LineCount(); ++i)
    DrawTextLine(header.Line(i), widths, table.header, style, output);
  if (IsOn(style.headerRule) && rowCount > 0) DrawRuleLine(RuleKind::kHeader, widths, style, output);

  std::size_t row = 0;
  table.body->ForEachRow([&](const VisualLines& lines) {
    for (std::size_t i = 0; i < lines.LineCount(); ++i) {
      DrawTextLine(lines.Line(i), widths, table.bodyLook, style, output);
    }
    ++row;
    if (IsOn(style.rowRules) && row < rowCount) DrawRuleLine(RuleKind::kBetweenRows, widths, style, output);
  });

  const bool hasContent = header.LineCount() > 0 || rowCount > 0;
  if (IsOn(style.frameBottom) && IsOn(style.bottomRule) && hasContent) {
    DrawRuleLine(RuleKind::kBottom, widths, style, output);
  }
}

}  // namespace table::detail
