// Layout and drawing hold memory in proportion to the input and one output line, never to lines ×
// columns: a cell of many lines beside many empty cells must not be spread out into a full grid.
// The heap counter counts every allocation, so this runs apart from the other table tests.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_table.h"
#include "support/heap_counter.h"
#include "table/table.h"

namespace table {
namespace {

// Keeps no line, only how many arrived and whether they were all as long as the first.
class CountingOutput final : public lineout::LineOutput {
 public:
  void WriteLine(std::string_view line) override {
    if (lines++ == 0) firstLength = line.size();
    sameLength = sameLength && line.size() == firstLength;
  }
  std::size_t lines = 0;
  std::size_t firstLength = 0;
  bool sameLength = true;
};

constexpr std::size_t kLines = 2000;
constexpr std::size_t kColumns = 2000;
// The input is about 4 KB and one output line about 6 KB; a grid of kLines × kColumns cell views
// alone would take 64 MB.
constexpr long long kPeakLimit = 4 << 20;

struct CostCase {
  const char* name;
  std::string tallText;  // the one tall cell; every other cell is empty
  bool inHeader;         // the tall cell stands in the header instead of the body
  std::size_t expectedLines;
};

void PrintTo(const CostCase& c, std::ostream* os) { *os << c.name; }

class LayoutCost : public ::testing::TestWithParam<CostCase> {};

TEST_P(LayoutCost, PeakMemoryStaysNearInputPlusOneLine) {
  const CostCase& c = GetParam();
  std::vector<std::string> cells(kColumns);
  cells[0] = c.tallText;
  const std::vector<std::string> titles = c.inHeader ? cells : std::vector<std::string>(kColumns, "t");
  const std::vector<std::string> row = c.inHeader ? std::vector<std::string>(kColumns) : cells;

  CountingOutput out;
  const long long before = heap_counter::LiveBytes();
  heap_counter::ResetPeak();
  {
    TextTable grid(out);
    const std::vector<std::string_view> titleViews(titles.begin(), titles.end());
    report::SetUpReportTable(grid, titleViews);
    grid.AppendRow(row);
    grid.Render();
  }
  EXPECT_LT(heap_counter::PeakBytes() - before, kPeakLimit);
  EXPECT_EQ(out.lines, c.expectedLines);
  EXPECT_TRUE(out.sameLength);
}

std::string Repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

INSTANTIATE_TEST_SUITE_P(TallCell, LayoutCost,
                         ::testing::Values(
                             // Blank lines are left out: the output is the frame, one header and one body line.
                             CostCase{"BlankBodyLines", std::string(kLines, '\n'), false, 5},
                             // Every line is kept: kLines body lines, each across every column.
                             CostCase{"FilledBodyLines", Repeated("a\n", kLines - 1) + "a", false, kLines + 4},
                             // Title formatting keeps the line feeds between characters of class other, such as "-".
                             CostCase{"FilledHeaderLines", Repeated("-\n", kLines - 1) + "-", true, kLines + 4}),
                         [](const ::testing::TestParamInfo<CostCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace table
