// Inputs found by fuzzing whole tables: cells whose bytes would reach into the glyphs and cells after
// them. Every line of the rendered table must still measure the same number of columns.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/line_capture.h"
#include "table/table.h"
#include "textwidth/textwidth.h"

namespace table {
namespace {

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
  grid.SetHeader(std::vector<std::string>(c.cells.size(), "T"));
  grid.ApplyStyle(TableStyle{.glyphs = GlyphSet::Ascii(), .columnRules = c.bare ? Switch::kOff : Switch::kUnset});
  TableSettings settings;
  settings.body.alignment = Alignment::kLeft;
  settings.header.padding.explicitlySet = c.bare;
  settings.body.padding.explicitlySet = c.bare;
  grid.ApplySettings(settings);
  grid.AppendRow(c.cells);
  grid.Render();

  ASSERT_EQ(out.lines.size(), 5u);
  const auto columns = [](const std::string& line) {
    return textwidth::TextColumns(std::string_view(line).substr(0, line.size() - 1));
  };
  for (const std::string& line : out.lines) {
    EXPECT_EQ(columns(line), columns(out.lines.front())) << out.Joined();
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
