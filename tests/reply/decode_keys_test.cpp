// Which key selects which field (exact, then case-folded), unknown keys, and repeated keys.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "reply/decode.h"
#include "reply/detail/json_key_match.h"

namespace {

// On failure it records a non-fatal failure with the body and the error text and returns a default
// GetLatestBody, so the test's later checks still run, against zero values.
reply::GetLatestBody DecodeOk(const std::string& body) {
  auto decoded = reply::Decode(body);
  if (!decoded.ok()) {
    ADD_FAILURE() << body << " -> " << decoded.error().text;
    return {};
  }
  return std::move(decoded).value();
}

TEST(DecodeKeys, LetterCaseIsIgnored) {
  const auto envelope =
      DecodeOk(R"({"Code":7,"MESSAGE":"m","DATA":[{"CURRENCYCHNAME":"美元","currencyenname":"USD","CashBuy":"1"}]})");
  EXPECT_EQ(envelope.Code, 7);
  EXPECT_EQ(envelope.Message, "m");
  ASSERT_EQ(envelope.Data.size(), 1u);
  EXPECT_EQ(envelope.Data[0].CurrencyCHName, "美元");
  EXPECT_EQ(envelope.Data[0].CurrencyENName, "USD");
  EXPECT_EQ(envelope.Data[0].CashBuy, "1");
}

TEST(DecodeKeys, KeysAreComparedAfterUnescaping) {
  // Once resolved, the escapes spell "code", "Data" and "cashBuy", so a key is matched only after
  // it has been unescaped.
  const auto envelope = DecodeOk(R"({"co\u0064e":7,"\u0044ata":[{"cash\u0042uy":"1","cash\/Sell":"2"}]})");
  EXPECT_EQ(envelope.Code, 7);
  ASSERT_EQ(envelope.Data.size(), 1u);
  EXPECT_EQ(envelope.Data[0].CashBuy, "1");
  // "cash\/Sell" unescapes to "cash/Sell", which names no field, so CashSell keeps its empty
  // default.
  EXPECT_EQ(envelope.Data[0].CashSell, "");
}

TEST(DecodeKeys, LongSFoldsOntoS) {
  // U+017F written raw and as an escape.
  const auto envelope = DecodeOk(
      "{\"me\xC5\xBF\xC5\xBF"
      "age\":\"m\",\"data\":[{\"ca\\u017fhSell\":\"2\",\"publi\\u017FhTime\":\"t\"}]}");
  EXPECT_EQ(envelope.Message, "m");
  ASSERT_EQ(envelope.Data.size(), 1u);
  EXPECT_EQ(envelope.Data[0].CashSell, "2");
  EXPECT_EQ(envelope.Data[0].PublishTime, "t");
}

TEST(DecodeKeys, NearMissesSelectNothing) {
  // Each key is skipped with its value, so the mismatching values cause no type error.
  const char* keys[] = {
      "cod\xC3\xA9",  // codé
      "code\xFF",     // malformed UTF-8
      "cod\xC3",      // truncated sequence
      "cod\\u00e9",        "code ", " code", "cod", "codes", "",
      "publ\\u0130shDate",  // capital I with dot above has no simple folding onto i
      "publ\\u0131shDate",  // neither has the dotless i
      "c\\u0430shBuy",      // Cyrillic a looks alike but is another letter
  };
  for (const char* key : keys) {
    // If a key reached a field, decoding would fail: "x" cannot go into the integer code, and 1
    // cannot go into any text field of a record.
    const std::string body = std::string("{\"") + key + "\":\"x\",\"data\":[{\"" + key + "\":1}]}";
    const auto envelope = DecodeOk(body);
    EXPECT_EQ(envelope.Code, 0) << key;
    ASSERT_EQ(envelope.Data.size(), 1u) << key;
    // Comparing with a default record shows that no field at all was set, not only the field the
    // key resembles.
    EXPECT_EQ(envelope.Data[0], reply::GetLatestData{}) << key;
  }
}

// The first argument is the key from the body and the second is the field name; each special
// letter folds only onto its own ASCII letter, in either case.
TEST(KeySelects, FoldsAsciiLongSAndKelvin) {
  using reply::detail::KeySelects;
  EXPECT_TRUE(KeySelects("currencyType", "currencyType"));
  EXPECT_TRUE(KeySelects("CURRENCYTYPE", "currencyType"));
  EXPECT_TRUE(KeySelects("\xC5\xBF", "s"));
  EXPECT_TRUE(KeySelects("\xC5\xBF", "S"));
  EXPECT_TRUE(
      KeySelects("\xE2\x84\xAA"
                 "ind",
                 "kind"));
  EXPECT_TRUE(
      KeySelects("\xE2\x84\xAA"
                 "IND",
                 "Kind"));
  EXPECT_FALSE(KeySelects("\xE2\x84\xAA", "s"));
  EXPECT_FALSE(KeySelects("\xC5\xBF", "k"));
  // A lone lead byte or a cut-short sequence folds onto nothing.
  EXPECT_FALSE(KeySelects("\xC5", "s"));
  EXPECT_FALSE(KeySelects("\xE2\x84", "k"));
  // The key must match all the way to its end: an extra character or a missing last letter both
  // fail.
  EXPECT_FALSE(KeySelects("kind\xE2\x84\xAA", "kind"));
  EXPECT_FALSE(KeySelects("kin", "kind"));
  EXPECT_FALSE(KeySelects("[ode", "{ode"));  // only letters have a case
  EXPECT_FALSE(KeySelects("@", "`"));
}

TEST(DecodeKeys, UnknownKeysAreSkippedWithTheirValues) {
  const auto envelope = DecodeOk(
      R"({"x":{"code":1,"data":[1,2]},"y":[1,{"a":[]},"]}"],"z":-1.5e3,"w":"s\"},","v":true,"u":null,"code":3,)"
      R"("data":[{"code":1,"data":"x","cashBuy":"1","extra":{"cashBuy":2}}]})");
  // The result is 3 and not the nested 1, which shows that the skipped object's members never
  // reached the envelope.
  EXPECT_EQ(envelope.Code, 3);
  ASSERT_EQ(envelope.Data.size(), 1u);
  // Inside a record, "code" and "data" are unknown keys, and "extra" hides a numeric cashBuy that
  // would be a type error if it were read.
  EXPECT_EQ(envelope.Data[0].CashBuy, "1");
}

// The last member for a field wins whatever its letter case, but a null member leaves the field as
// it was, so CashSell keeps "3".
TEST(DecodeRepeats, LaterMembersOverwrite) {
  EXPECT_EQ(DecodeOk(R"({"code":1,"code":0})").Code, 0);
  EXPECT_EQ(DecodeOk(R"({"code":0,"code":1})").Code, 1);
  EXPECT_EQ(DecodeOk(R"({"code":0,"CODE":2})").Code, 2);
  const auto envelope = DecodeOk(R"({"data":[{"cashBuy":"1","cashBuy":"2","CASHSELL":"3","cashSell":null}]})");
  ASSERT_EQ(envelope.Data.size(), 1u);
  EXPECT_EQ(envelope.Data[0].CashBuy, "2");
  EXPECT_EQ(envelope.Data[0].CashSell, "3");
}

// A repeated list decodes its element i into the existing record i, and the list then takes the
// length of the later list.
TEST(DecodeRepeats, ALaterListMergesPositionByPosition) {
  const auto same = DecodeOk(R"({"data":[{"cashBuy":"1","cashSell":"2"}],"data":[{"cashBuy":"3"}]})");
  ASSERT_EQ(same.Data.size(), 1u);
  EXPECT_EQ(same.Data[0].CashBuy, "3");
  // "2" survives because the second list's element has no cashSell member.
  EXPECT_EQ(same.Data[0].CashSell, "2");

  const auto longer = DecodeOk(R"({"data":[{"cashBuy":"1"}],"Data":[{"cashSell":"2"},{"cashSell":"4"}]})");
  ASSERT_EQ(longer.Data.size(), 2u);
  EXPECT_EQ(longer.Data[0].CashBuy, "1");
  EXPECT_EQ(longer.Data[0].CashSell, "2");
  EXPECT_EQ(longer.Data[1].CashBuy, "");
  EXPECT_EQ(longer.Data[1].CashSell, "4");

  const auto shorter = DecodeOk(R"({"data":[{"cashBuy":"1"},{"cashBuy":"2"}],"data":[null]})");
  ASSERT_EQ(shorter.Data.size(), 1u);
  // The null element leaves record 0 unchanged, and record 1 is dropped to fit the later list of
  // one element.
  EXPECT_EQ(shorter.Data[0].CashBuy, "1");

  EXPECT_TRUE(DecodeOk(R"({"data":[{"cashBuy":"1"}],"data":[]})").Data.empty());
}

TEST(DecodeRepeats, PositionsDroppedByAShorterListComeBackEmpty) {
  // Three records shrink to one and then grow back to three, so positions 1 and 2 return as
  // default records, not holding "2" and "3".
  const auto envelope = DecodeOk(
      R"({"data":[{"cashBuy":"1"},{"cashBuy":"2"},{"cashBuy":"3"}],"data":[{}],"data":[{},null,{"cashSell":"6"}]})");
  ASSERT_EQ(envelope.Data.size(), 3u);
  EXPECT_EQ(envelope.Data[0].CashBuy, "1");
  EXPECT_EQ(envelope.Data[1], reply::GetLatestData{});
  EXPECT_EQ(envelope.Data[2].CashBuy, "");
  EXPECT_EQ(envelope.Data[2].CashSell, "6");
}

}  // namespace
