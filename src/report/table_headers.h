#pragma once
// The seven column titles of the rate table, in column order.
#include <array>
#include <string_view>

namespace report {

inline constexpr std::array<std::string_view, 7> TableHeaders = {
    "币种",        // currency: CurrencyCHName
    "缩写",        // abbreviation: CurrencyENName
    "现汇买入价",  // spot buying rate: ForeignBuy
    "现钞买入价",  // cash buying rate: CashBuy
    "现汇卖出价",  // spot selling rate: ForeignSell
    "现钞卖出价",  // cash selling rate: CashSell
    "发布时间",    // publication time: PublishDate, one space, PublishTime
};

}  // namespace report
