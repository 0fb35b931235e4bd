// Drawing: cell placement, rule and text lines, and which lines a style draws.
#include "table/detail/draw.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/line_capture.h"
#include "table/detail/defaults.h"
#include "table/table.h"
#include "textwidth/textwidth.h"

namespace table::detail {
namespace {

// One PlaceCell call: text placed in a cell of width columns with the given alignment and left and
// right padding texts, and the exact bytes expected.
struct PlaceCase {
  const char* name;
  std::string text;
  std::size_t width;
  Alignment alignment;
  std::string left;
  std::string right;
  std::string expected;
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class Placement : public ::testing::TestWithParam<PlaceCase> {};

// The output starts with "|" to show that PlaceCell appends to what is already there; the appended
// part alone must measure exactly width columns.
TEST_P(Placement, FillsExactlyTheWidth) {
  const PlaceCase& c = GetParam();
  std::string out = "|";
  PlaceCell(out, c.text, c.width, SectionLook(c.alignment, c.left, c.right));
  EXPECT_EQ(out, "|" + c.expected);
  EXPECT_EQ(textwidth::TextColumns(out.substr(1)), c.width);
}

// Worked cases: CenterOddGapExtraOnRight puts 8 columns of text in 21, a gap of 13 split 6 left
// and 7 right; WideCharacterDroppedWhole has 3 columns inside the padding, 美 takes 2 and 元 would
// need 2 more, so 元 is dropped and a space fills the last column; PaddingTextsAreFillUnits repeats
// "<" and ">" as fill, three each around the one-column x; WideFillUnitCutToWidth fits one 中 after
// x and fills the last column with a space.
INSTANTIATE_TEST_SUITE_P(
    Cells, Placement,
    ::testing::Values(
        PlaceCase{"Left", "USD", 6, Alignment::kLeft, " ", " ", " USD  "},
        PlaceCase{"CenterEvenGap", "币种", 8, Alignment::kCenter, " ", " ", "  币种  "},
        PlaceCase{"CenterOddGapExtraOnRight", "发布时间", 21, Alignment::kCenter, " ", " ", "      发布时间       "},
        PlaceCase{"Right", "4.8", 7, Alignment::kRight, " ", " ", "   4.8 "},
        PlaceCase{"EmptyTextIsSpaces", "", 5, Alignment::kLeft, " ", " ", "     "},
        PlaceCase{"EmptyPaddingFillsWithSpaces", "ab", 5, Alignment::kCenter, "", "", " ab  "},
        PlaceCase{"PaddingTextsAreFillUnits", "x", 7, Alignment::kCenter, "<", ">", "<<<x>>>"},
        PlaceCase{"TooWideCutWithoutMarker", "abcdef", 5, Alignment::kLeft, " ", " ", " abc "},
        PlaceCase{"WideCharacterDroppedWhole", "美元", 5, Alignment::kLeft, " ", " ", " 美  "},
        PlaceCase{"WideFillUnitCutToWidth", "x", 4, Alignment::kLeft, "", "中", "x中 "},
        PlaceCase{"ZeroWidthIsEmpty", "abc", 0, Alignment::kLeft, " ", " ", ""},
        PlaceCase{"CombiningMarkTakesNoColumn", "e\u0301", 4, Alignment::kLeft, " ", " ", " e\u0301  "},
        PlaceCase{"LoneControlMeasuredInPlace", "\x07", 3, Alignment::kLeft, " ", " ", " \x07  "},
        // Alone, a control byte measures one column, as it did when its column was measured.
        PlaceCase{"LoneControlWithoutPadding", "\x0e", 1, Alignment::kLeft, "", "", "\x0e"},
        // The cutter keeps ESC "[ 1M" whole while the measure counts "[ 1M" as four columns.
        PlaceCase{"MalformedEscapeStillFits", "ab\x1b[ 1M", 4, Alignment::kLeft, "", "", "    "},
        // Paddings that do not add up: the placed text is measured whole, then filled.
        PlaceCase{"PaddingOfEscapesMeasuredWhole", "ab", 5, Alignment::kLeft, "\x1b[1m", "\x1b[0m",
                  "\x1b[1mab\x1b[0m\x1b[0m\x1b[0m   "},
        PlaceCase{"UnfinishedEscapeAsFillUnit", "ab", 4, Alignment::kRight, "\x1b[", "", "\x1b[\x1b[ab  "}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

// Body rows of two cells each; a line feed in a cell starts its next line.
using Body = std::vector<std::vector<std::string>>;

// Renders body as a two-column table of fixed widths 3 and 4, so with one-space padding a cell
// shows one text column in the first and two in the second; partial is laid over the default style
// first, and withHeader false passes an empty title list.
std::string Draw(const Body& body, const TableStyle& partial, bool withHeader = true) {
  const std::vector<std::string> titles =
      withHeader ? std::vector<std::string>{"h", "i"} : std::vector<std::string>{};  // the grid views them
  RowGrid header;
  header.Split(titles);
  PreparedTable prepared;
  prepared.shownColumns = {0, 1};
  prepared.columnWidths = {3, 4};
  prepared.header = SectionLook{Alignment::kCenter, " ", " "};
  prepared.bodyLook = SectionLook{Alignment::kLeft, " ", " "};
  lineout::testing::LineCapture out;
  const TableStyle style = LayOverDefaultStyle(partial);
  TableWriter write(prepared, style, out);
  // The body row count goes with the header; with zero rows no header rule is drawn under the
  // titles, as HeaderRuleOnlyAboveBodyRows checks.
  write.Header(header, body.size());
  RowGrid grid;
  for (const std::vector<std::string>& row : body) {
    // The same RowGrid is split again for each row before that row is drawn.
    grid.Split(row);
    write.Row(grid, TableSwitches{});  // skip blank lines unset: every line is kept
  }
  write.End();
  return out.Joined();
}

// Only the glyphs are set; every switch stays unset and takes its default once laid over the
// defaults.
TableStyle Ascii() { return TableStyle{.glyphs = GlyphSet::Ascii()}; }

TEST(DrawTable, RowRulesSeparateRowsButNotTheLinesOfOneRow) {
  TableStyle style = Ascii();
  style.rowRules = Switch::kOn;
  // "b\n" gives b a second, empty line, so the first row spans two lines with no rule between
  // them, and a row rule follows each row.
  const Body body = {{"a\ne", "b\n"}, {"c", "d"}};
  EXPECT_EQ(Draw(body, style),
            "+---+----+\n"
            "| h | i  |\n"
            "+---+----+\n"
            "| a | b  |\n"
            "| e |    |\n"
            "+---+----+\n"
            "| c | d  |\n"
            "+---+----+\n");
}

// With frames and column rules off, the two cells join into 3 + 4 = 7 columns, and of the rules
// only the header rule is drawn, as dashes alone.
TEST(DrawTable, FrameAndColumnSwitchesOff) {
  TableStyle style = Ascii();
  style.frameLeft = Switch::kOff;
  style.frameRight = Switch::kOff;
  style.columnRules = Switch::kOff;
  style.frameTop = Switch::kOff;
  style.bottomRule = Switch::kOff;
  const Body body = {{"a", "b"}};
  EXPECT_EQ(Draw(body, style),
            " h  i  \n"
            "-------\n"
            " a  b  \n");
}

// An empty body draws only the top rule, the titles and the bottom rule; the second table shows
// that turning the header rule off removes just that line.
TEST(DrawTable, HeaderRuleOnlyAboveBodyRows) {
  EXPECT_EQ(Draw(Body{}, Ascii()), "+---+----+\n| h | i  |\n+---+----+\n");
  TableStyle noHeaderRule = Ascii();
  noHeaderRule.headerRule = Switch::kOff;
  EXPECT_EQ(Draw(Body{{"a", "b"}}, noHeaderRule), "+---+----+\n| h | i  |\n| a | b  |\n+---+----+\n");
}

TEST(DrawTable, NoHeaderNoRowsDrawsOnlyTheTopRule) { EXPECT_EQ(Draw(Body{}, Ascii(), false), "+---+----+\n"); }

// Without columns the rule lines are still drawn, each of the two frame glyphs alone.
TEST(TextTable, NoColumnsStillDrawsItsRules) {
  struct Case {
    const char* name;
    bool header;
    std::size_t rows;
    const char* expected;
  };
  for (const Case& c : {Case{"nothing", false, 0, "++\n"}, Case{"empty header", true, 0, "++\n"},
                        Case{"empty rows", false, 2, "++\n++\n++\n"}, Case{"both", true, 1, "++\n++\n++\n"}}) {
    lineout::testing::LineCapture out;
    TextTable grid(out);
    if (c.header) grid.SetHeader(std::vector<std::string>{});
    grid.ApplyStyle(Ascii());
    for (std::size_t i = 0; i < c.rows; ++i) grid.AppendRow(std::vector<std::string>{});
    grid.Render();
    EXPECT_EQ(out.Joined(), c.expected) << c.name;
  }
}

// The glyph order, traced from the output: horizontal line, vertical line, then nine junctions row
// by row, 1 2 3 on the top rule, 4 5 6 on the header rule and 7 8 9 on the bottom rule.
TEST(DrawTable, RulesUseTheirOwnGlyphs) {
  GlyphSet glyphs{"=", "!", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  EXPECT_EQ(Draw(Body{{"a", "b"}}, TableStyle{.glyphs = glyphs}),
            "1===2====3\n"
            "! h ! i  !\n"
            "4===5====6\n"
            "! a ! b  !\n"
            "7===8====9\n");
}

// The second style sets only glyphs, yet the top rule comes back, so frameTop off from the first
// style is not kept; the title "h" shows as "H" under the default title formatting.
TEST(TextTable, StyleIsLaidOverDefaultsNotOverThePreviousStyle) {
  lineout::testing::LineCapture out;
  TextTable grid(out);
  TableStyle first = Ascii();
  first.frameTop = Switch::kOff;
  grid.ApplyStyle(first);
  grid.ApplyStyle(TableStyle{.glyphs = GlyphSet::Ascii()});
  grid.SetHeader(std::vector<std::string>{"h"});
  grid.Render();
  EXPECT_EQ(out.Joined(), "+---+\n| H |\n+---+\n");
}

// Each TableSettings starts from the creation defaults, so the first one's right alignment and [ ]
// padding are gone once the second is applied.
TEST(TextTable, SettingsAreLaidOverCreationDefaultsNotOverThePreviousSettings) {
  lineout::testing::LineCapture out;
  TextTable grid(out);
  grid.ApplyStyle(Ascii());
  TableSettings first;
  first.body.alignment = Alignment::kRight;
  first.body.padding = Padding{.left = "[", .right = "]"};
  grid.ApplySettings(first);
  TableSettings second;
  second.switches.trimSpaces = Switch::kOn;
  second.switches.trimTabs = Switch::kOn;
  second.header.titleFormatting = Switch::kOff;
  grid.ApplySettings(second);
  grid.SetHeader(std::vector<std::string>{"longTitle"});
  grid.AppendRow(std::vector<std::string>{"  x  "});
  grid.Render();
  // Body: left-aligned with " " padding again, and trimmed; header: formatting stays off.
  EXPECT_EQ(out.Joined(),
            "+-----------+\n"
            "| longTitle |\n"
            "+-----------+\n"
            "| x         |\n"
            "+-----------+\n");
}

// Titles are formatted when SetHeader runs: " rateName " becomes "RATE NAME", and later settings
// change only how the header is placed. The column is 12 wide from the body cell, so the header
// line is "<", 9 title columns and 4 '>' fill units, 14 columns in all.
TEST(TextTable, SetHeaderTurnsUnsetTitleFormattingOnAndFixesTheTitles) {
  lineout::testing::LineCapture out;
  TextTable grid(out);
  grid.ApplyStyle(Ascii());
  grid.ApplySettings(TableSettings{});  // title formatting unset in every section
  grid.SetHeader(std::vector<std::string>{" rateName "});
  TableSettings later;
  later.header.alignment = Alignment::kLeft;
  later.header.padding = Padding{.left = "<", .right = ">"};
  grid.ApplySettings(later);
  grid.AppendRow(std::vector<std::string>{"0123456789ab"});
  grid.Render();
  EXPECT_EQ(out.Joined(),
            "+--------------+\n"
            "|<RATE NAME>>>>|\n"
            "+--------------+\n"
            "| 0123456789ab |\n"
            "+--------------+\n");
}

}  // namespace
}  // namespace table::detail
