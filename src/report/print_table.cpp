/*
 * Fills a table with one row per record and renders it through the given output, then writes the
 * three notes after it, one line each.
 */
#include <array>
#include <string>

#include "report/report.h"
#include "report/report_table.h"
#include "report/table_headers.h"

namespace report {
namespace {

constexpr std::array<std::string_view, 3> kNotes = {
    "备注：\n",
    "1. 单位：人民币/100外币。\n",
    "2. 本牌价展示的汇率仅供参考，成交价以各地分行实际交易汇率为准。\n",
};

// The table's column order (spot buy, cash buy, spot sell, cash sell) differs from the record's.
std::array<std::string_view, 7> CellsOf(const reply::GetLatestData& record, std::string& publishedAt) {
  // The last cell views publishedAt, which each call overwrites, so a row's cells must be taken in
  // before CellsOf runs for the next record.
  publishedAt.assign(record.PublishDate).append(" ").append(record.PublishTime);
  return {record.CurrencyCHName, record.CurrencyENName, record.ForeignBuy, record.CashBuy,
          record.ForeignSell,    record.CashSell,       publishedAt};
}

}  // namespace

void PrintTable(const std::vector<reply::GetLatestData>& records, lineout::LineOutput& out) {
  table::TextTable grid(out);
  SetUpReportTable(grid, TableHeaders);

  std::string publishedAt;
  for (const reply::GetLatestData& record : records) grid.AppendRow(CellsOf(record, publishedAt));
  grid.Render();

  for (std::string_view note : kNotes) out.WriteLine(note);
}

}  // namespace report
