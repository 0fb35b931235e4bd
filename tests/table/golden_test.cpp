// Whole tables rendered with the rate report's calls, compared byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/report_table.h"
#include "report/table_headers.h"
#include "support/line_capture.h"
#include "table/table.h"
#include "textwidth/textwidth.h"

namespace table {
namespace {

using Row = std::vector<std::string_view>;

// Sets (or, given nullptr, removes) an environment variable and puts the old state back afterwards.
class ScopedVariable {
 public:
  // The old value is copied into saved_ before setenv or unsetenv runs, since those calls may
  // change the storage that getenv's pointer refers to; an absent variable leaves saved_ empty.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Moving clears other.name_, so the moved-from object's destructor returns at once and only one
  // object restores the variable; the vector of ScopedVariable in the mode test depends on this
  // when it grows and moves its elements.
  ScopedVariable(ScopedVariable&& other) noexcept : name_(std::exchange(other.name_, nullptr)), saved_(other.saved_) {}
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  ~ScopedVariable() {
    if (!name_) return;
    if (saved_) {
      ::setenv(name_, saved_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// Set up the report's way: header, ASCII style, settings naming only the body alignment.
std::string RenderLikeReport(const Row& titles, const std::vector<Row>& rows) {
  lineout::testing::LineCapture out;
  TextTable grid(out);
  report::SetUpReportTable(grid, titles);
  for (const Row& row : rows) grid.AppendRow(row);
  grid.Render();
  for (const std::string& line : out.lines) {
    // find gives the first line feed, so this fails for a write with no line feed (npos) and for
    // one with a line feed before its end.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "each write is one whole line: " << line;
  }
  return out.Joined();
}

// Each column is its widest text plus one space each side: the date takes 19 columns, so 21
// dashes. The title 发布时间 takes 8 columns and is centred with 13 to spare, 6 left and 7 right,
// while body cells are left-aligned, as USD followed by two spaces shows.
TEST(GoldenTable, ThreeColumnsWithTwoRows) {
  EXPECT_EQ(RenderLikeReport({"币种", "缩写", "发布时间"},
                             {{"美元", "USD", "2024-01-02 09:30:00"}, {"日元", "JPY", "2024-01-02 09:30:00"}}),
            "+------+------+---------------------+\n"
            "| 币种 | 缩写 |      发布时间       |\n"
            "+------+------+---------------------+\n"
            "| 美元 | USD  | 2024-01-02 09:30:00 |\n"
            "| 日元 | JPY  | 2024-01-02 09:30:00 |\n"
            "+------+------+---------------------+\n");
}

TEST(GoldenTable, HeaderOnlyHasNoRuleUnderTheHeader) {
  // With no rows the widths come from the titles alone, 8 + 2 = 10 for 发布时间.
  EXPECT_EQ(RenderLikeReport({"币种", "缩写", "发布时间"}, {}),
            "+------+------+----------+\n"
            "| 币种 | 缩写 | 发布时间 |\n"
            "+------+------+----------+\n");
}

TEST(GoldenTable, RateReport) {
  // Each five-character title takes 10 columns, so those rule segments are 12 dashes.
  const Row titles(report::TableHeaders.begin(), report::TableHeaders.end());
  const std::vector<Row> rows = {
      {"美元", "USD", "712.34", "706.55", "715.35", "715.35", "2024-01-02 09:30:00"},
      {"日元", "JPY", "4.8621", "4.7110", "4.8989", "4.8989", "2024-01-02 09:30:00"},
  };
  EXPECT_EQ(RenderLikeReport(titles, rows),
            "+------+------+------------+------------+------------+------------+---------------------+\n"
            "| 币种 | 缩写 | 现汇买入价 | 现钞买入价 | 现汇卖出价 | 现钞卖出价 |      发布时间       |\n"
            "+------+------+------------+------------+------------+------------+---------------------+\n"
            "| 美元 | USD  | 712.34     | 706.55     | 715.35     | 715.35     | 2024-01-02 09:30:00 |\n"
            "| 日元 | JPY  | 4.8621     | 4.7110     | 4.8989     | 4.8989     | 2024-01-02 09:30:00 |\n"
            "+------+------+------------+------------+------------+------------+---------------------+\n");
}

// Titles are prepared under the creation defaults (trimmed, formatted) because the header comes
// before the settings; body cells follow the later settings and keep their white space.
TEST(GoldenTable, HeaderTrimmedButBodyKeptAsGiven) {
  // The title loses its space, tab and ideographic space, leaving 汇率 centred, and unit_price
  // becomes UNIT PRICE; the body keeps " 712.34 " at 8 columns, which makes the first column 10
  // wide.
  EXPECT_EQ(RenderLikeReport({" \t汇率\u3000", "unit_price"}, {{" 712.34 ", " "}, {"", "x"}}),
            "+----------+------------+\n"
            "|   汇率   | UNIT PRICE |\n"
            "+----------+------------+\n"
            "|  712.34  |            |\n"
            "|          | x          |\n"
            "+----------+------------+\n");
}

TEST(GoldenTable, MultiLineCellsAndBlankLines) {
  // "x\n" adds no second line, the empty line inside "p\n\nq" is left out, and a row of two empty
  // cells still draws one blank line.
  EXPECT_EQ(RenderLikeReport({"a", "b"}, {{"one\ntwo", "x\n"}, {"p\n\nq", "y"}, {"", ""}}),
            "+-----+---+\n"
            "|  A  | B |\n"
            "+-----+---+\n"
            "| one | x |\n"
            "| two |   |\n"
            "| p   | y |\n"
            "| q   |   |\n"
            "|     |   |\n"
            "+-----+---+\n");
}

TEST(GoldenTable, ShortAndLongRowsAreFilledWithEmptyCells) {
  // The five-cell row widens the table, the header gains two empty titles and the one-cell row is
  // filled to match.
  EXPECT_EQ(RenderLikeReport({"a", "b", "c"}, {{"1"}, {"1", "2", "3", "4", "5"}}),
            "+---+---+---+---+---+\n"
            "| A | B | C |   |   |\n"
            "+---+---+---+---+---+\n"
            "| 1 |   |   |   |   |\n"
            "| 1 | 2 | 3 | 4 | 5 |\n"
            "+---+---+---+---+---+\n");
}

// Whatever the width modes, the default glyphs keep rule lines as wide as text lines.
TEST(GoldenTable, DefaultStyleKeepsLinesEquallyWideInEveryMode) {
  struct Mode {
    const char* override;  // the ambiguous-width override
    const char* term;
  };
  for (const Mode mode : {Mode{"0", "dumb"}, Mode{"1", "dumb"}, Mode{"1", "xterm"}}) {
    std::vector<ScopedVariable> environment;
    environment.emplace_back("TESQUAL_WIDE_AMBIGUOUS", mode.override);
    environment.emplace_back("TERM", mode.term);
    // These are removed for this pass, so the runner's own values are not in the environment when
    // the modes are read.
    for (const char* name : {"TERM_PROGRAM", "TERM_PROGRAM_WSL", "VTE_VERSION", "ALACRITTY_LOG"}) {
      environment.emplace_back(name, nullptr);
    }
    // The modes are read only after the variables above are set; the call after the loop reads
    // them again from the environment the destructors put back.
    textwidth::InitModesFromEnvironment();
    lineout::testing::LineCapture out;
    TextTable grid(out);
    grid.SetHeader(Row{"币种", "k"});
    // U+00B7 has ambiguous East Asian width, so its columns change with the override.
    grid.AppendRow(Row{"美元", "·"});
    grid.Render();
    // Top rule, header, separator, body line and bottom rule.
    ASSERT_EQ(out.lines.size(), 5u);
    for (const std::string& line : out.lines) {
      EXPECT_EQ(textwidth::TextColumns(line), textwidth::TextColumns(out.lines.front()))
          << "override " << mode.override << ", TERM " << mode.term << ":\n"
          << out.Joined();
    }
  }
  textwidth::InitModesFromEnvironment();
}

}  // namespace
}  // namespace table
