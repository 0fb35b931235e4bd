// Cell layout: preparation of rows, column count, column widths and blank lines.
#include "table/detail/layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "report/table_headers.h"
#include "table/detail/defaults.h"
#include "table/detail/trim.h"
#include "textwidth/textwidth.h"

namespace table::detail {
namespace {

using Row = std::vector<std::string_view>;
using Lines = std::vector<std::vector<std::string>>;

// The settings of the rate report: creation defaults overlaid by a record naming the body alignment.
TableSettings ReportSettings() {
  TableSettings record;
  record.body.alignment = Alignment::kLeft;
  return LayOverCreationSettings(record);
}

struct Laid {
  std::size_t columnCount;
  std::vector<std::size_t> widths;
  Lines header;
  std::vector<Lines> body;
};

// The kept lines of a prepared row (every line when `switches` is null), across the shown columns.
Lines KeptLines(const RowGrid& grid, const std::vector<std::size_t>& shown, const TableSwitches* switches) {
  Lines kept;
  for (std::size_t l = 0; l < grid.LineCount(); ++l) {
    if (switches != nullptr && grid.IsLeftOut(l, *switches)) continue;
    std::vector<std::string>& line = kept.emplace_back();
    for (const std::size_t c : shown) line.emplace_back(grid.At(l, c));
  }
  return kept;
}

Laid Lay(const Row& titles, const std::vector<Row>& rows, const TableSettings& settings = ReportSettings()) {
  const PreparedTitles prepared = PrepareHeader(titles, CreationSettings().switches, CreationSettings().header);
  RowGrid header;
  header.Split(prepared);
  RowStore store;
  for (const Row& row : rows) store.Append(row);
  const PreparedTable table = LayOut(header, store, settings);
  Laid laid{table.shownColumns.size(), table.columnWidths, KeptLines(header, table.shownColumns, nullptr), {}};
  RowGrid grid;
  std::vector<std::string_view> cells;
  for (RowStore::Reader reader(store); reader.Next(cells);) {
    grid.Prepare(cells, settings.switches, settings.body);
    laid.body.push_back(KeptLines(grid, table.shownColumns, &settings.switches));
  }
  return laid;
}

const Row kTitles(report::TableHeaders.begin(), report::TableHeaders.end());

TEST(Layout, ReportTitlesGiveWidthsWithoutRows) {
  const Laid laid = Lay(kTitles, {});
  EXPECT_EQ(laid.columnCount, 7u);
  EXPECT_EQ(laid.widths, (std::vector<std::size_t>{6, 6, 12, 12, 12, 12, 10}));
  EXPECT_EQ(laid.header, (Lines{{"币种", "缩写", "现汇买入价", "现钞买入价", "现汇卖出价", "现钞卖出价", "发布时间"}}));
  EXPECT_TRUE(laid.body.empty());
}

struct CellCase {
  const char* name;
  std::string cell;           // the first cell of the only body row; a second cell holds "z"
  Lines expectedLines;        // that row's visual lines
  std::size_t expectedWidth;  // width of the first column (its title "t" needs 3)
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

class OneCell : public ::testing::TestWithParam<CellCase> {};

TEST_P(OneCell, LinesAndWidth) {
  const CellCase& c = GetParam();
  const Laid laid = Lay({"t", "u"}, {{c.cell, "z"}});
  ASSERT_EQ(laid.body.size(), 1u);
  EXPECT_EQ(laid.body[0], c.expectedLines);
  EXPECT_EQ(laid.widths[0], c.expectedWidth);
}

const std::string kTabbed = "a" + std::string(static_cast<std::size_t>(textwidth::TabSpan()), ' ') + "b";
const std::string kWide(200, 'w');

INSTANTIATE_TEST_SUITE_P(
    BodyCells, OneCell,
    ::testing::Values(CellCase{"SpacesKept", " 712.34 ", {{" 712.34 ", "z"}}, 10},
                      CellCase{"IdeographicSpaceKept", "\u3000x", {{"\u3000x", "z"}}, 5},
                      CellCase{"TabReplaced", "a\tb", {{kTabbed, "z"}}, kTabbed.size() + 2},
                      CellCase{"LeadingTabReplacedNotStripped", "\tb", {{kTabbed.substr(1), "z"}}, kTabbed.size() + 1},
                      CellCase{"LineFeedSplits", "a\nb", {{"a", "z"}, {"b", ""}}, 3},
                      CellCase{"TrailingLineFeedLeavesBlankLineOut", "a\n", {{"a", "z"}}, 3},
                      CellCase{"EmptyMiddleLineLeftOut", "a\n\nb", {{"a", "z"}, {"b", ""}}, 3},
                      CellCase{"SpaceLineKept", "a\n \nb", {{"a", "z"}, {" ", ""}, {"b", ""}}, 3},
                      CellCase{"CarriageReturnDoesNotSplit", "a\rb", {{"a\rb", "z"}}, 4},
                      CellCase{"EmptyTextNeedsOnlyPadding", "", {{"", "z"}}, 3},
                      CellCase{"WideCellNeverCut", kWide, {{kWide, "z"}}, 202},
                      CellCase{"ChineseCountsTwoColumns", "美元汇率", {{"美元汇率", "z"}}, 10}),
    [](const ::testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

TEST(Layout, BlankFirstLineIsKept) {
  const Laid laid = Lay({"t"}, {{""}, {"\n\n"}});
  EXPECT_EQ(laid.body, (std::vector<Lines>{{{""}}, {{""}}}));
}

TEST(Layout, RowWithoutCellsHasNoLines) {
  const Laid laid = Lay({"t"}, {{}, {"x"}});
  EXPECT_EQ(laid.body, (std::vector<Lines>{{}, {{"x"}}}));
}

TEST(Layout, ShortRowIsFilledAndKeepsTitleWidths) {
  const Laid laid = Lay(kTitles, {{"美元", "USD", "712.34", "706.55", "715.35"}});
  EXPECT_EQ(laid.body[0], (Lines{{"美元", "USD", "712.34", "706.55", "715.35", "", ""}}));
  EXPECT_EQ(laid.widths, (std::vector<std::size_t>{6, 6, 12, 12, 12, 12, 10}));
}

// Rows come back exactly as appended, in order, however the store packs them: many small rows fill
// several blocks, and a row larger than a block gets one of its own.
TEST(RowStore, GivesBackEveryRowAsAppended) {
  std::vector<std::vector<std::string>> rows;
  for (std::size_t i = 0; i < 3000; ++i) {  // about 450 KB: several blocks
    rows.push_back({std::to_string(i), std::string(i % 300, 'x'), "", "美元\n\0" + std::to_string(i % 7)});
    if (i % 5 == 0) rows.emplace_back();
  }
  rows.insert(rows.begin() + 100, {std::string(200000, 'y'), "z"});
  RowStore store;
  for (const std::vector<std::string>& row : rows) store.Append(Row(row.begin(), row.end()));
  EXPECT_EQ(store.RowCount(), rows.size());
  std::size_t read = 0;
  std::vector<std::string_view> cells;
  for (RowStore::Reader reader(store); reader.Next(cells); ++read) {
    ASSERT_LT(read, rows.size());
    ASSERT_EQ(std::vector<std::string>(cells.begin(), cells.end()), rows[read]) << read;
  }
  EXPECT_EQ(read, rows.size());
}

TEST(Layout, LongRowAddsColumnsAndFillsTheHeader) {
  const Laid laid = Lay({"a", "b"}, {{"1", "2", "3", "long text"}});
  EXPECT_EQ(laid.columnCount, 4u);
  EXPECT_EQ(laid.header, (Lines{{"A", "B", "", ""}}));
  EXPECT_EQ(laid.widths, (std::vector<std::size_t>{3, 3, 3, 11}));
}

TEST(Layout, WidestLineOfAnyRowDecides) {
  const Laid laid = Lay({"现汇买入价"}, {{"712.34"}, {"98.1"}, {"12345678901234"}});
  EXPECT_EQ(laid.widths, (std::vector<std::size_t>{16}));
}

TEST(Layout, CreationDefaultsTrimBodyCells) {
  const Laid laid = Lay({"t"}, {{" \t x \u3000\n"}}, CreationSettings());
  EXPECT_EQ(laid.body[0], (Lines{{"x"}}));
}

// With the trims on, a line of spaces inside a cell is blank: it is left out and does not widen
// its column.
TEST(Layout, LeftOutLinesDoNotWidenColumns) {
  const Laid laid = Lay({"t"}, {{"a\n      \nb"}}, CreationSettings());
  EXPECT_EQ(laid.body[0], (Lines{{"a"}, {"b"}}));
  EXPECT_EQ(laid.widths, (std::vector<std::size_t>{3}));
}

TEST(Layout, NoPaddingStillGivesWidthOne) {
  TableSettings record;
  record.body.padding.explicitlySet = true;
  record.header.padding.explicitlySet = true;
  TableSettings settings = LayOverCreationSettings(record);
  RowStore store;
  store.Append(Row{"", "ab"});
  EXPECT_EQ(LayOut(RowGrid{}, store, settings).columnWidths, (std::vector<std::size_t>{1, 2}));
}

TEST(Layout, HiddenEmptyColumnsAreDropped) {
  TableSettings record;
  record.switches.hideEmptyColumns = Switch::kOn;
  const Laid laid = Lay({"a", "b", "c"}, {{"1", "", "3"}, {"4"}}, LayOverCreationSettings(record));
  EXPECT_EQ(laid.header, (Lines{{"A", "C"}}));
  EXPECT_EQ(laid.body, (std::vector<Lines>{{{"1", "3"}}, {{"4", ""}}}));
}

TEST(Trim, SwitchCombinations) {
  TableSwitches both{Switch::kOn, Switch::kOn};
  TableSwitches spaces{Switch::kOn, Switch::kOff};
  TableSwitches tabs{Switch::kUnset, Switch::kOn};
  TableSwitches neither{};
  const std::string_view text = " \t\u00A0x y\u2028\t \u3000";
  EXPECT_EQ(TrimCell(text, both), "x y");
  EXPECT_EQ(TrimCell(text, spaces), "\t\u00A0x y\u2028\t");
  EXPECT_EQ(TrimCell("\t\tx \t", tabs), "x ");
  EXPECT_EQ(TrimCell(text, neither), text);
  // Invalid bytes are not white space; U+200B is not White_Space either.
  EXPECT_EQ(TrimCell(" \xFF ", both), "\xFF");
  EXPECT_EQ(TrimCell("\u200Bx\u200B", both), "\u200Bx\u200B");
}

}  // namespace
}  // namespace table::detail
