// libFuzzer target for whole table renderings from untrusted cell texts.
//
// Input: a flag byte, then (with random settings) bytes that choose the settings, the style, the width
// modes and the tab span, then the cells: rows separated by 0x1E, cells by 0x1F. Cells may hold
// anything else: escape sequences, tabs, line feeds, invalid UTF-8. With the report's settings the
// table is driven exactly as the rate report drives it (header, ASCII style, body aligned left).
// Properties: every line ends in one "\n" and holds no other; every line of one table measures the
// same number of terminal columns; a table with a header has at least its frame and header lines.
// One exception to equal widths, which the drawing rules intend: a cell placed as one control byte
// measures one column alone (as its column was sized) but none inside the line (LoneControlCells).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "report/report_table.h"
#include "report/table_headers.h"
#include "table/table.h"
#include "textwidth/fixed_settings.h"
#include "textwidth/textwidth.h"

namespace {

using fuzz::Require;
using table::Alignment;
using table::Switch;

class LineCapture final : public lineout::LineOutput {
 public:
  void WriteLine(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

using Row = std::vector<std::string_view>;

struct Modes {
  bool wideAmbiguous = false;
  bool narrowBoxDrawing = false;
};

std::vector<Row> SplitRows(std::string_view text) {
  std::vector<Row> rows;
  for (;;) {
    const std::size_t end = text.find('\x1e');
    const std::string_view row = text.substr(0, end);
    Row& cells = rows.emplace_back();
    for (std::string_view rest = row; !rest.empty();) {
      const std::size_t cut = rest.find('\x1f');
      cells.push_back(rest.substr(0, cut));
      if (cut == std::string_view::npos) break;
      rest.remove_prefix(cut + 1);
      if (rest.empty()) cells.emplace_back();  // a trailing separator ends with an empty cell
    }
    if (end == std::string_view::npos) return rows;
    text.remove_prefix(end + 1);
  }
}

void UseTabSpan(int span) {
  static int current = 0;
  if (span == current) return;
  current = span;
  textwidth::UseTabSpan(span);
}

Switch SwitchOf(unsigned value) {
  static constexpr Switch kSwitches[] = {Switch::kUnset, Switch::kOn, Switch::kOff};
  return kSwitches[value % 3];
}

// Settings texts come from the program, not from outside: a few of each kind, all valid UTF-8.
const std::string_view kPaddings[] = {"", " ", "  ", "中", "·", "\u0301", "ab"};

table::SectionSettings SectionOf(fuzz::InputReader& input) {
  const std::uint8_t a = input.Byte();
  const std::uint8_t b = input.Byte();
  table::SectionSettings section;
  if (a % 4 != 3) section.alignment = static_cast<Alignment>(a % 4);
  section.titleFormatting = SwitchOf(a / 4);
  if (b % 3 != 0) {
    constexpr std::size_t kCount = sizeof kPaddings / sizeof kPaddings[0];
    section.padding.left = std::string(kPaddings[(b / 3) % kCount]);
    section.padding.right = std::string(kPaddings[(b / 21) % kCount]);
    section.padding.explicitlySet = b % 3 == 2;
  }
  return section;
}

table::TableSettings SettingsOf(fuzz::InputReader& input) {
  const std::uint8_t s = input.Byte();
  table::TableSettings settings;
  settings.switches.trimSpaces = SwitchOf(s);
  settings.switches.trimTabs = SwitchOf(s / 3);
  settings.switches.skipBlankLines = SwitchOf(s / 9);
  settings.switches.hideEmptyColumns = SwitchOf(s / 27);
  settings.header = SectionOf(input);
  settings.body = SectionOf(input);
  settings.footer = SectionOf(input);
  return settings;
}

// Glyphs one column wide in the modes given: box drawing only where it is narrow.
table::TableStyle StyleOf(fuzz::InputReader& input, const Modes& modes) {
  std::uint32_t bits = input.Byte();
  bits = bits << 8 | input.Byte();
  bits = bits << 8 | input.Byte();
  table::TableStyle style;
  const bool boxIsNarrow = !modes.wideAmbiguous || modes.narrowBoxDrawing;
  if (bits % 3 == 1 || (bits % 3 == 2 && !boxIsNarrow)) style.glyphs = table::GlyphSet::Ascii();
  if (bits % 3 == 2 && boxIsNarrow) style.glyphs = table::GlyphSet::BoxDrawing();
  if (bits % 3 == 0 && !boxIsNarrow) style.glyphs = table::GlyphSet::Ascii();
  bits /= 3;
  for (Switch* sw : {&style.frameLeft, &style.frameRight, &style.frameTop, &style.topRule, &style.headerRule,
                     &style.rowRules, &style.columnRules, &style.frameBottom, &style.bottomRule}) {
    *sw = SwitchOf(bits);
    bits /= 3;
  }
  return style;
}

// A byte that measures one column as a text of its own but none inside a longer text.
bool IsLoneControl(unsigned char byte) { return (byte < 0x20 && byte != '\t') || byte == 0x7F; }

// Cells of a text line that came out as one control byte and fill spaces. Placement makes a cell
// exactly as wide as its column, measuring what it placed alone: a cell whose text was cut to (or
// was) one control byte counts that byte as one column, while the whole line counts it as none. So
// such a line may fall one column short per such cell, and only then. With column rules the cell is
// found exactly: after a rule glyph (or at the line start), then spaces up to the next glyph or the
// end; without them the cells are not delimited and every control byte is allowed for.
std::size_t LoneControlCells(std::string_view line, std::string_view vertical, bool columnRules) {
  std::size_t cells = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (!IsLoneControl(static_cast<unsigned char>(line[i]))) continue;
    if (columnRules) {
      const bool startsCell = i == 0 || line.substr(0, i).ends_with(vertical);
      const std::string_view after = line.substr(i + 1, line.find(vertical, i + 1) - (i + 1));
      if (!startsCell || after.find_first_not_of(' ') != std::string_view::npos) continue;
    }
    ++cells;
  }
  return cells;
}

struct Drawing {
  std::string_view vertical = "|";
  bool columnRules = true;
};

// Every line ends in one line feed and holds no other; all lines measure as wide as the widest, but
// for one column per lone control cell.
void CheckLines(const std::vector<std::string>& lines, std::string_view input, const Drawing& drawing) {
  std::vector<std::size_t> widths;
  for (const std::string& line : lines) {
    Require(!line.empty() && line.back() == '\n', "a line does not end in a line feed", line);
    Require(line.find('\n') == line.size() - 1, "a line holds a line feed before its end", line);
    widths.push_back(textwidth::TextColumns(std::string_view(line).substr(0, line.size() - 1)));
  }
  if (lines.empty()) return;
  const std::size_t width = *std::max_element(widths.begin(), widths.end());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view text = std::string_view(lines[i]).substr(0, lines[i].size() - 1);
    if (width - widths[i] <= LoneControlCells(text, drawing.vertical, drawing.columnRules)) continue;
    std::string all;
    for (std::size_t k = 0; k < lines.size(); ++k) all += std::to_string(widths[k]) + ": " + lines[k];
    Require(false, "lines of one table measure different widths", all + "input: " + std::string(input));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  const std::uint8_t flags = input.Byte();
  const bool randomSettings = flags & 1;
  const bool reportTitles = flags & 2;

  LineCapture out;
  table::TextTable grid(out);
  if (!randomSettings) {
    textwidth::UseModes(false, false);
    UseTabSpan(8);
    const std::vector<Row> rows = SplitRows(input.Rest());
    report::SetUpReportTable(grid,
                             reportTitles ? std::span<const std::string_view>(report::TableHeaders) : rows.front());
    for (std::size_t r = reportTitles ? 0 : 1; r < rows.size(); ++r) grid.AppendRow(rows[r]);
    grid.Render();
    if (reportTitles) Require(out.lines.size() >= 3, "a table with a header has fewer than three lines", "");
    CheckLines(out.lines, input.Rest(), Drawing{});
    return 0;
  }

  static const Modes kModes[] = {{false, false}, {true, false}, {true, true}};
  const std::uint8_t environment = input.Byte();
  const Modes modes = kModes[environment % 3];
  textwidth::UseModes(modes.wideAmbiguous, modes.narrowBoxDrawing);
  UseTabSpan(1 + (environment / 3) % 32);
  const table::TableSettings settings = SettingsOf(input);
  const table::TableStyle style = StyleOf(input, modes);
  const std::uint8_t order = input.Byte();
  const std::vector<Row> rows = SplitRows(input.Rest());

  const bool header = order % 3 != 0;
  const bool headerFirst = order % 3 == 1;
  if (header && headerFirst) grid.SetHeader(rows.front());
  if (order & 4) grid.ApplyStyle(style);
  if (order & 8) grid.ApplySettings(settings);
  if (header && !headerFirst) grid.SetHeader(rows.front());
  for (std::size_t r = header ? 1 : 0; r < rows.size(); ++r) grid.AppendRow(rows[r]);
  grid.Render();
  Drawing drawing;
  if (order & 4) {
    if (style.glyphs) drawing.vertical = style.glyphs->vertical;
    drawing.columnRules = style.columnRules != Switch::kOff;
  }
  CheckLines(out.lines, input.Rest(), drawing);
  return 0;
}
