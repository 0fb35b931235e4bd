// Whatever the cells hold, every line of a rendered table measures the same number of terminal
// columns: random mixed text under random settings, and the cases fuzzing found.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_table.h"
#include "support/line_capture.h"
#include "table/table.h"
#include "textwidth/textwidth.h"

namespace table {
namespace {

// Terminal columns of a rendered line, its line feed left out.
std::size_t LineColumns(const std::string& line) {
  return textwidth::TextColumns(std::string_view(line).substr(0, line.size() - 1));
}

// Pieces of cell text of different widths: ASCII, ideographs, emoji, combining marks, fullwidth
// forms, zero-width joiners, spaces, tabs, line feeds, an invalid byte and a complete escape sequence.
const std::vector<std::string> kPieces = {
    "a",  "USD",    "712.34", " ",  "美",     "元",   "发布时间", "😀",      "👍🏽", "e\u0301", "\u0301", "Ａ",
    "：", "\u200D", "\t",     "\n", "\u3000", "x\ny", "_",        "Straße", "🇨🇳",       "é",       "\xFF",   "\x1b[1m",
};

std::string RandomCell(std::mt19937& random) {
  std::uniform_int_distribution<std::size_t> pieceCount(0, 6);
  std::uniform_int_distribution<std::size_t> piece(0, kPieces.size() - 1);
  std::string cell;
  for (std::size_t n = pieceCount(random); n > 0; --n) cell += kPieces[piece(random)];
  return cell;
}

std::vector<std::string> RandomRow(std::mt19937& random) {
  std::uniform_int_distribution<std::size_t> cells(0, 6);
  std::vector<std::string> row;
  for (std::size_t n = cells(random); n > 0; --n) row.push_back(RandomCell(random));
  return row;
}

TEST(EqualWidths, RandomMixedTextKeepsTheFrameAligned) {
  std::mt19937 random(20240102);
  const std::vector<Alignment> alignments = {Alignment::kLeft, Alignment::kCenter, Alignment::kRight};
  const std::vector<Padding> paddings = {Padding{}, Padding{.left = " ", .right = " "}, Padding{.explicitlySet = true},
                                         Padding{.left = "中", .right = "·"}};
  for (int round = 0; round < 300; ++round) {
    lineout::testing::LineCapture out;
    TextTable grid(out);
    std::vector<std::string> titles;
    while (titles.empty()) titles = RandomRow(random);
    grid.SetHeader(titles);
    grid.ApplyStyle(TableStyle{.glyphs = GlyphSet::Ascii()});
    TableSettings settings;
    settings.body.alignment = alignments[random() % alignments.size()];
    settings.header.alignment = alignments[random() % alignments.size()];
    settings.body.padding = paddings[random() % paddings.size()];
    settings.switches.trimSpaces = random() % 2 ? Switch::kOn : Switch::kUnset;
    settings.switches.trimTabs = random() % 2 ? Switch::kOn : Switch::kUnset;
    settings.body.titleFormatting = random() % 4 == 0 ? Switch::kOn : Switch::kUnset;
    grid.ApplySettings(settings);
    for (int rows = static_cast<int>(random() % 8); rows > 0; --rows) grid.AppendRow(RandomRow(random));
    grid.Render();

    ASSERT_GE(out.lines.size(), 3u);
    const std::size_t width = LineColumns(out.lines.front());
    for (const std::string& line : out.lines) {
      ASSERT_EQ(line.back(), '\n');
      EXPECT_EQ(LineColumns(line), width) << "round " << round << ":\n" << out.Joined();
    }
  }
}

// Inputs found by fuzzing whole tables: cells whose bytes would reach into the glyphs and cells after
// them.
struct LineWidthCase {
  const char* name;
  std::vector<std::string> cells;
  bool bare;  // no padding and no column rules, so that cells touch; otherwise the report's settings
};

void PrintTo(const LineWidthCase& c, std::ostream* os) { *os << c.name; }

class LineWidthRegression : public ::testing::TestWithParam<LineWidthCase> {};

TEST_P(LineWidthRegression, EveryLineMeasuresTheSame) {
  const LineWidthCase& c = GetParam();
  lineout::testing::LineCapture out;
  TextTable grid(out);
  const std::vector<std::string_view> titles(c.cells.size(), "T");
  if (c.bare) {
    grid.SetHeader(titles);
    grid.ApplyStyle(TableStyle{.glyphs = GlyphSet::Ascii(), .columnRules = Switch::kOff});
    TableSettings settings;
    settings.header.padding.explicitlySet = true;
    settings.body.padding.explicitlySet = true;
    grid.ApplySettings(settings);
  } else {
    report::SetUpReportTable(grid, titles);
  }
  grid.AppendRow(c.cells);
  grid.Render();

  ASSERT_EQ(out.lines.size(), 5u);
  for (const std::string& line : out.lines) {
    EXPECT_EQ(LineColumns(line), LineColumns(out.lines.front())) << out.Joined();
  }
}

INSTANTIATE_TEST_SUITE_P(
    FuzzFinds, LineWidthRegression,
    ::testing::Values(
        // ESC "[" and parameter bytes: the fill spaces and the "|" after the cell would complete it.
        LineWidthCase{"OpenControlSequence", {"\x12\x12\x1b["}, false},
        LineWidthCase{"OpenControlSequenceWithParameters", {"ab\x1b[31", "x"}, false},
        // A cell ending in ESC, right before a cell that starts with "[31m".
        LineWidthCase{"LoneEscAtTheEnd", {"abcd\x1b", "[31mxyzw"}, true},
        // A command without terminator would run on to the BEL in the next cell.
        LineWidthCase{"OpenCommandEndedByALaterCell", {"\x1b]0;title", "x\x07y"}, false},
        // A UTF-8 sequence cut short at the end of a cell would join the continuation bytes of the next
        // one, also across an escape sequence, which the measure takes out before decoding.
        LineWidthCase{"CutUtf8BeforeContinuationBytes", {"abc\xe4", "\xb8\xadx"}, true},
        LineWidthCase{"CutUtf8BeforeAnEscapeSequence", {"abc\xe4\x1b[0m", "\xb8\xadx"}, true},
        LineWidthCase{"LoneEscWithoutPadding", {"\x1b"}, true}),
    [](const ::testing::TestParamInfo<LineWidthCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace table
