#pragma once
// The rate service's reply: the envelope and one record per currency, texts exactly as sent.
#include <cstdint>
#include <string>
#include <vector>

namespace reply {

struct GetLatestData {
  std::string CurrencyType;    // "currencyType", never shown
  std::string CurrencyCHName;  // "currencyCHName"
  std::string CurrencyENName;  // "currencyENName"
  std::string Reference;       // "reference", never shown
  std::string ForeignBuy;      // "foreignBuy"
  std::string ForeignSell;     // "foreignSell"
  std::string CashBuy;         // "cashBuy"
  std::string CashSell;        // "cashSell"
  std::string PublishDate;     // "publishDate"
  std::string PublishTime;     // "publishTime"

  bool operator==(const GetLatestData&) const = default;
};

struct GetLatestBody {
  std::int64_t Code = 0;            // "code": 0 means success
  std::string Message;              // "message", never read
  std::vector<GetLatestData> Data;  // "data"
};

}  // namespace reply
