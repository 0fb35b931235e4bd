// Well-formed bodies whose values do or do not fit the envelope: type errors with their kinds and
// field names, null handling, the integer range of the code, and which of several mismatches counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <utility>

#include "reply/decode.h"

namespace {

// Holds either the decoded envelope or the error text; DecodeBody never fills both.
struct Outcome {
  reply::GetLatestBody envelope;  // empty when the decode failed
  std::string error;              // empty when the decode succeeded
};

// On failure it also checks that the error text is not empty, because callers take an empty error
// to mean success.
Outcome DecodeBody(const std::string& body) {
  auto decoded = reply::Decode(body);
  if (decoded.ok()) return {std::move(decoded).value(), ""};
  EXPECT_FALSE(decoded.error().text.empty());
  return {{}, std::move(decoded).error().text};
}

struct TypeCase {
  std::string body;
  std::string text;
};

// Prints the raw body so that a failing parameter is shown readably.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.body; }

// Each case decodes one body and compares only the error text. Every failing body here is
// well-formed, so each text comes from a type mismatch.
class DecodeTypeError : public ::testing::TestWithParam<TypeCase> {};

// The first mismatch in the body counts even though decoding goes on past it. In
// {"data":[{"cashSell":"1"},true,{"cashBuy":2},[]]} the bool element comes before the numeric
// cashBuy, so the element-type error is reported. In {"other":{"code":"x"},"code":1.0,...} the
// string code sits inside a skipped unknown member, so 1.0 is the first real mismatch. With the
// repeated code, 3 fits but the later "4" does not, and the later one is reported.
TEST_P(DecodeTypeError, ReportsKindFieldAndType) { EXPECT_EQ(DecodeBody(GetParam().body).error, GetParam().text); }

// Any top-level value other than an object or null is a type error that names its kind; whitespace
// around the value is allowed.
INSTANTIATE_TEST_SUITE_P(
    TopLevel, DecodeTypeError,
    ::testing::Values(TypeCase{"[]", "json: cannot unmarshal array into value of type GetLatestBody"},
                      TypeCase{" [{\"code\":0}] ", "json: cannot unmarshal array into value of type GetLatestBody"},
                      TypeCase{"\"ok\"", "json: cannot unmarshal string into value of type GetLatestBody"},
                      TypeCase{"0", "json: cannot unmarshal number into value of type GetLatestBody"},
                      TypeCase{"-1.5e3", "json: cannot unmarshal number into value of type GetLatestBody"},
                      TypeCase{"true", "json: cannot unmarshal bool into value of type GetLatestBody"},
                      TypeCase{"false", "json: cannot unmarshal bool into value of type GetLatestBody"}));

// Code holds an int64. Every kind other than a number is rejected by its kind alone. A number with
// a fraction or an exponent, even one of integral value such as 1e0 or -0.0, is rejected, and so
// is one outside the int64 range; the literal is quoted as written. 9223372036854775808 is one
// past the largest int64, and -9223372036854775809 is one below the smallest.
INSTANTIATE_TEST_SUITE_P(
    Code, DecodeTypeError,
    ::testing::Values(
        TypeCase{R"({"code":"0"})", "json: cannot unmarshal string into field GetLatestBody.code of type int64"},
        TypeCase{R"({"code":true})", "json: cannot unmarshal bool into field GetLatestBody.code of type int64"},
        TypeCase{R"({"code":{}})", "json: cannot unmarshal object into field GetLatestBody.code of type int64"},
        TypeCase{R"({"code":[0]})", "json: cannot unmarshal array into field GetLatestBody.code of type int64"},
        TypeCase{R"({"code":0.0})", "json: cannot unmarshal number 0.0 into field GetLatestBody.code of type int64"},
        TypeCase{R"({"code":1e0})", "json: cannot unmarshal number 1e0 into field GetLatestBody.code of type int64"},
        TypeCase{R"({"code":1.5})", "json: cannot unmarshal number 1.5 into field GetLatestBody.code of type int64"},
        TypeCase{R"({"code":-0.0})", "json: cannot unmarshal number -0.0 into field GetLatestBody.code of type int64"},
        TypeCase{R"({"code":1E+2})", "json: cannot unmarshal number 1E+2 into field GetLatestBody.code of type int64"},
        TypeCase{R"({"code":9223372036854775808})",
                 "json: cannot unmarshal number 9223372036854775808 into field GetLatestBody.code of type int64"},
        TypeCase{R"({"code":-9223372036854775809})",
                 "json: cannot unmarshal number -9223372036854775809 into field GetLatestBody.code of type int64"},
        TypeCase{
            R"({"code":100000000000000000000000})",
            "json: cannot unmarshal number 100000000000000000000000 into field GetLatestBody.code of type int64"}));

// Message takes only strings (or null), and the other kinds are named without their value.
INSTANTIATE_TEST_SUITE_P(
    Message, DecodeTypeError,
    ::testing::Values(
        TypeCase{R"({"message":0})", "json: cannot unmarshal number into field GetLatestBody.message of type string"},
        TypeCase{R"({"message":false})", "json: cannot unmarshal bool into field GetLatestBody.message of type string"},
        TypeCase{R"({"message":{"a":1}})",
                 "json: cannot unmarshal object into field GetLatestBody.message of type string"},
        TypeCase{R"({"message":["a"]})",
                 "json: cannot unmarshal array into field GetLatestBody.message of type string"}));

// A value that is not a list names the list type []GetLatestData, while a wrong element inside the
// list names GetLatestData under the same field GetLatestBody.data.
INSTANTIATE_TEST_SUITE_P(
    DataList, DecodeTypeError,
    ::testing::Values(TypeCase{R"({"data":"[]"})",
                               "json: cannot unmarshal string into field GetLatestBody.data of type []GetLatestData"},
                      TypeCase{R"({"data":0})",
                               "json: cannot unmarshal number into field GetLatestBody.data of type []GetLatestData"},
                      TypeCase{R"({"data":true})",
                               "json: cannot unmarshal bool into field GetLatestBody.data of type []GetLatestData"},
                      TypeCase{R"({"data":{"cashBuy":"1"}})",
                               "json: cannot unmarshal object into field GetLatestBody.data of type []GetLatestData"},
                      TypeCase{R"({"data":["x"]})",
                               "json: cannot unmarshal string into field GetLatestBody.data of type GetLatestData"},
                      TypeCase{R"({"data":[{},1]})",
                               "json: cannot unmarshal number into field GetLatestBody.data of type GetLatestData"},
                      TypeCase{R"({"data":[false]})",
                               "json: cannot unmarshal bool into field GetLatestBody.data of type GetLatestData"},
                      TypeCase{R"({"data":[[{}]]})",
                               "json: cannot unmarshal array into field GetLatestBody.data of type GetLatestData"}));

// The text fields of a record take neither numbers nor bools, not even a number like 685.46, and
// the error path is GetLatestData.data followed by the field's key.
INSTANTIATE_TEST_SUITE_P(
    RecordFields, DecodeTypeError,
    ::testing::Values(
        TypeCase{R"({"data":[{"foreignBuy":685.46}]})",
                 "json: cannot unmarshal number into field GetLatestData.data.foreignBuy of type string"},
        TypeCase{R"({"data":[{"currencyType":1}]})",
                 "json: cannot unmarshal number into field GetLatestData.data.currencyType of type string"},
        TypeCase{R"({"data":[{"currencyCHName":true}]})",
                 "json: cannot unmarshal bool into field GetLatestData.data.currencyCHName of type string"},
        TypeCase{R"({"data":[{"currencyENName":{}}]})",
                 "json: cannot unmarshal object into field GetLatestData.data.currencyENName of type string"},
        TypeCase{R"({"data":[{"reference":[]}]})",
                 "json: cannot unmarshal array into field GetLatestData.data.reference of type string"},
        TypeCase{R"({"data":[{"foreignSell":0}]})",
                 "json: cannot unmarshal number into field GetLatestData.data.foreignSell of type string"},
        TypeCase{R"({"data":[{"cashBuy":0}]})",
                 "json: cannot unmarshal number into field GetLatestData.data.cashBuy of type string"},
        TypeCase{R"({"data":[{"cashSell":0}]})",
                 "json: cannot unmarshal number into field GetLatestData.data.cashSell of type string"},
        TypeCase{R"({"data":[{"publishDate":20240101}]})",
                 "json: cannot unmarshal number into field GetLatestData.data.publishDate of type string"},
        TypeCase{R"({"data":[{"publishTime":false}]})",
                 "json: cannot unmarshal bool into field GetLatestData.data.publishTime of type string"},
        // The field is named by its own key, not by the spelling in the body.
        TypeCase{R"({"DATA":[{"FOREIGNBUY":1}]})",
                 "json: cannot unmarshal number into field GetLatestData.data.foreignBuy of type string"}));

// The first mismatch in document order wins, wherever it sits.
INSTANTIATE_TEST_SUITE_P(
    FirstMismatch, DecodeTypeError,
    ::testing::Values(TypeCase{R"({"code":"x","message":1,"data":2})",
                               "json: cannot unmarshal string into field GetLatestBody.code of type int64"},
                      TypeCase{R"({"data":[{"cashSell":1}],"code":"x"})",
                               "json: cannot unmarshal number into field GetLatestData.data.cashSell of type string"},
                      TypeCase{R"({"data":[{"cashBuy":"1"},{"cashBuy":[],"cashSell":1}]})",
                               "json: cannot unmarshal array into field GetLatestData.data.cashBuy of type string"},
                      TypeCase{R"({"other":{"code":"x"},"code":1.0,"message":2})",
                               "json: cannot unmarshal number 1.0 into field GetLatestBody.code of type int64"},
                      // Lists holding an element of the wrong kind, where a mismatch comes before, inside or after it.
                      TypeCase{R"({"code":"x","data":[1]})",
                               "json: cannot unmarshal string into field GetLatestBody.code of type int64"},
                      TypeCase{R"({"data":[null,{"cashSell":1},"x",{"cashBuy":2}]})",
                               "json: cannot unmarshal number into field GetLatestData.data.cashSell of type string"},
                      TypeCase{R"({"data":[{"cashSell":"1"},true,{"cashBuy":2},[]]})",
                               "json: cannot unmarshal bool into field GetLatestBody.data of type GetLatestData"},
                      TypeCase{R"({"data":[{},"x"],"code":"y"})",
                               "json: cannot unmarshal string into field GetLatestBody.data of type GetLatestData"},
                      TypeCase{R"({"code":"0","data":[null,{"cashBuy":"1","cashSell":2}],"message":"after"})",
                               "json: cannot unmarshal string into field GetLatestBody.code of type int64"},
                      TypeCase{R"({"data":[{"cashBuy":"9"}],"data":[{"cashBuy":"1"},[{"cashBuy":"2"}],{"cashBuy":3}]})",
                               "json: cannot unmarshal array into field GetLatestBody.data of type GetLatestData"},
                      // A repeated key: the later value's mismatch counts, though an earlier one fitted.
                      TypeCase{R"({"code":3,"code":"4","data":[{"cashBuy":"1"}],"data":{}})",
                               "json: cannot unmarshal string into field GetLatestBody.code of type int64"}));

// Plain integer literals are accepted across the whole int64 range, including both limits, and -0
// gives 0.
TEST(DecodeCode, IntegerLiteralsWithinRange) {
  const std::pair<std::string, std::int64_t> cases[] = {
      {"0", 0},
      {"-0", 0},
      {"1", 1},
      {"-1", -1},
      {"200", 200},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()}};
  for (const auto& [literal, value] : cases) {
    // Each literal becomes the whole value of code; for example "-1" gives {"code":-1}.
    const Outcome outcome = DecodeBody(R"({"code":)" + literal + "}");
    EXPECT_EQ(outcome.error, "") << literal;
    EXPECT_EQ(outcome.envelope.Code, value) << literal;
  }
}

// A null top-level value, an empty object and null members all decode without error and leave
// every field at its default.
TEST(DecodeNull, StoresNothingAndIsNoError) {
  for (const char* body : {"null", " null ", "{}", R"({"data":null})", R"({"code":null,"message":null,"data":null})"}) {
    const Outcome outcome = DecodeBody(body);
    EXPECT_EQ(outcome.error, "") << body;
    EXPECT_EQ(outcome.envelope.Code, 0) << body;
    EXPECT_EQ(outcome.envelope.Message, "") << body;
    EXPECT_TRUE(outcome.envelope.Data.empty()) << body;
  }
}

// A later null scalar keeps the earlier value, and a null inside a record keeps that record's
// field, because the later list decodes into the existing record 0.
TEST(DecodeNull, LeavesEarlierValuesInPlaceExceptForTheList) {
  const Outcome outcome = DecodeBody(
      R"({"code":5,"message":"m","data":[{"cashBuy":"1"}],"code":null,"message":null,"data":[{"cashBuy":null}]})");
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.envelope.Code, 5);
  EXPECT_EQ(outcome.envelope.Message, "m");
  ASSERT_EQ(outcome.envelope.Data.size(), 1u);
  EXPECT_EQ(outcome.envelope.Data[0].CashBuy, "1");

  // A null list empties Data, unlike the null scalars above.
  EXPECT_TRUE(DecodeBody(R"({"data":[{"cashBuy":"1"}],"data":null})").envelope.Data.empty());
}

TEST(DecodeData, EmptyArrayAndNullElements) {
  const Outcome empty = DecodeBody(R"({"code":0,"data":[]})");
  EXPECT_EQ(empty.error, "");
  EXPECT_TRUE(empty.envelope.Data.empty());

  // Null elements still take their positions as default records, as does a record whose only
  // member is null, so three elements give three records.
  const Outcome nulls = DecodeBody(R"({"code":0,"data":[null, {"cashBuy":null}, null]})");
  EXPECT_EQ(nulls.error, "");
  ASSERT_EQ(nulls.envelope.Data.size(), 3u);
  for (const auto& record : nulls.envelope.Data) EXPECT_EQ(record, reply::GetLatestData{});
}

}  // namespace
