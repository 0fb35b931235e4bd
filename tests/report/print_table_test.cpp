/*
 * Checks PrintTable's output by building GetLatestData records with Record, rendering them into a
 * LineCapture through Render, and comparing the joined text with the expected report strings or
 * with fragments of them. The cases cover reply order, an empty list, which fields become columns,
 * untrimmed body cells, and a column that a wide cell makes wider.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/report.h"
#include "support/expected_report.h"
#include "support/line_capture.h"

namespace report {
namespace {

using reply::GetLatestData;

// The arguments come in the table's column order, left to right, so a call reads like a row.
// CurrencyType and Reference keep their defaults.
GetLatestData Record(std::string ch, std::string en, std::string foreignBuy, std::string cashBuy,
                     std::string foreignSell, std::string cashSell, std::string date, std::string time) {
  GetLatestData r;
  r.CurrencyCHName = std::move(ch);
  r.CurrencyENName = std::move(en);
  r.ForeignBuy = std::move(foreignBuy);
  r.CashBuy = std::move(cashBuy);
  r.ForeignSell = std::move(foreignSell);
  r.CashSell = std::move(cashSell);
  r.PublishDate = std::move(date);
  r.PublishTime = std::move(time);
  return r;
}

// Collects every line PrintTable writes into one string, so a test compares the whole output, the
// notes included, at once.
std::string Render(const std::vector<GetLatestData>& records) {
  lineout::testing::LineCapture capture;
  PrintTable(records, capture);
  return capture.Joined();
}

TEST(PrintTableTest, TwoRecordsInReplyOrder) {
  const std::vector<GetLatestData> records = {
      Record("美元", "USD", "712.34", "706.55", "715.35", "715.35", "2024-01-02", "09:30:00"),
      Record("日元", "JPY", "4.8621", "4.7110", "4.8989", "4.8989", "2024-01-02", "09:30:00"),
  };
  EXPECT_EQ(Render(records), reporttest::kTwoRecordReport);
}

TEST(PrintTableTest, NoRecordsGiveTheHeaderOnlyTableThenTheNotes) { EXPECT_EQ(Render({}), reporttest::kEmptyReport); }

TEST(PrintTableTest, ColumnsFollowTheTitlesNotTheRecordFieldOrder) {
  GetLatestData r = Record("a", "b", "fb", "cb", "fs", "cs", "d", "t");
  // These are marker texts in the two fields that no column takes, and the last check finds them
  // nowhere in the output.
  r.CurrencyType = "TYPE-NEVER-SHOWN";
  r.Reference = "REFERENCE-NEVER-SHOWN";
  const std::string out = Render({r});
  // The last cell joins date and time with a space. Here "d t" is 3 columns wide, padded to 8, the
  // display width of the four-character title 发布时间.
  EXPECT_NE(out.find("| a    | b    | fb         | cb         | fs         | cs         | d t      |\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("NEVER-SHOWN"), std::string::npos);
}

TEST(PrintTableTest, BodyCellsKeepTheirSpacesAndEmptyFieldsStillTakeAColumn) {
  // Both publication fields empty: the cell is one space, kept because body cells are not trimmed.
  const std::string out = Render({Record("美元", "USD", " 712.34 ", "", "715.35", "", "", "")});
  // " 712.34 " keeps its own leading space after the separator's. The empty cash cells pad to
  // their titles' width of 10 display columns, shown as 12 dashes with the padding.
  EXPECT_EQ(out,
            "+------+------+------------+------------+------------+------------+----------+\n"
            "| 币种 | 缩写 | 现汇买入价 | 现钞买入价 | 现汇卖出价 | 现钞卖出价 | 发布时间 |\n"
            "+------+------+------------+------------+------------+------------+----------+\n"
            "| 美元 | USD  |  712.34    |            | 715.35     |            |          |\n"
            "+------+------+------------+------------+------------+------------+----------+\n" +
                reporttest::kNotes);
}

TEST(PrintTableTest, WideCellWidensItsColumn) {
  const std::string out =
      Render({Record("哈萨克斯坦坚戈", "KZT", "1.3912", "", "1.4039", "", "2026-12-16", "09:30:00")});
  // 哈萨克斯坦坚戈 is 7 characters, or 14 display columns, so the first column grows from the title's 4
  // to 14. The title is then centred: 10 spare columns give 5 on each side, plus the padding
  // space.
  EXPECT_NE(out.find("|      币种      |"), std::string::npos) << out;
  EXPECT_NE(out.find("| 哈萨克斯坦坚戈 | KZT  |"), std::string::npos) << out;
}

}  // namespace
}  // namespace report
