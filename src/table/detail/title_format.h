#pragma once
// Title formatting: splits a title into words at case and class changes and upper-cases it.
#include <string>
#include <string_view>

namespace table::detail {

// "currencyName" -> "CURRENCY NAME", "unit_price" -> "UNIT PRICE", "rate1.5" -> "RATE 1 . 5".
// Invalid UTF-8 is kept as one word, its invalid bytes becoming U+FFFD.
std::string FormatTitle(std::string_view text);

}  // namespace table::detail
