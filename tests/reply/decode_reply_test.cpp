// A reply as the rate service sends it decodes into exactly its records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reply/decode.h"

namespace {

// The body mixes whitespace and newlines, an escaped message, an unknown "unit" member in one
// record and an unknown top-level "total"; none of these may disturb the three records or their
// order.
TEST(DecodeReply, RealisticReplyGivesItsRecordsInOrder) {
  const std::string body = R"({
  "code": 0,
  "message": "\u6210\u529f",
  "data": [
    {"currencyType":"014","currencyCHName":"美元","currencyENName":"USD","reference":"714.2300",
     "foreignBuy":"713.0500","foreignSell":"716.0800","cashBuy":"707.2200","cashSell":"716.0800",
     "publishDate":"2025-03-14","publishTime":"10:30:05"},
    {"currencyType":"038","currencyCHName":"欧元","currencyENName":"EUR","reference":"781.6400",
     "foreignBuy":"779.7100","foreignSell":"785.4500","cashBuy":"755.4800","cashSell":"788.9900",
     "publishDate":"2025-03-14","publishTime":"10:30:05","unit":100},
    {"currencyType":"027","currencyCHName":"日元","currencyENName":"JPY","reference":"4.8520",
     "foreignBuy":"4.8391","foreignSell":"4.8745","cashBuy":"4.6884","cashSell":"4.8745",
     "publishDate":"2025-03-14","publishTime":"10:30:05"}
  ],
  "total": 3
})";
  const auto decoded = reply::Decode(body);
  ASSERT_TRUE(decoded.ok()) << decoded.error().text;
  const reply::GetLatestBody& envelope = decoded.value();
  EXPECT_EQ(envelope.Code, 0);
  EXPECT_EQ(envelope.Message, "成功");
  // The initializers follow GetLatestData's member order, which is the same as the key order in
  // each record of the body.
  const std::vector<reply::GetLatestData> expected = {
      {"014", "美元", "USD", "714.2300", "713.0500", "716.0800", "707.2200", "716.0800", "2025-03-14", "10:30:05"},
      {"038", "欧元", "EUR", "781.6400", "779.7100", "785.4500", "755.4800", "788.9900", "2025-03-14", "10:30:05"},
      {"027", "日元", "JPY", "4.8520", "4.8391", "4.8745", "4.6884", "4.8745", "2025-03-14", "10:30:05"},
  };
  EXPECT_EQ(envelope.Data, expected);
}

// A non-zero code is ordinary data, not a decode failure, and a null list leaves Data empty.
TEST(DecodeReply, FailedCodeStillDecodes) {
  const auto decoded = reply::Decode(R"({"code":-1,"message":"busy","data":null})");
  ASSERT_TRUE(decoded.ok());
  const reply::GetLatestBody& envelope = decoded.value();
  EXPECT_EQ(envelope.Code, -1);
  EXPECT_EQ(envelope.Message, "busy");
  EXPECT_TRUE(envelope.Data.empty());
}

}  // namespace
