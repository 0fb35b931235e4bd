// Text values: escapes, surrogate pairs and malformed UTF-8 as they arrive in a text field.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "reply/decode.h"

namespace {

using namespace std::string_literals;

// The message field's value after decoding the JSON string written as `literal` (without quotes).
std::string Unescaped(const std::string& literal) {
  // The literal is pasted between quotes as the message value, so it must already be JSON-escaped;
  // any raw bytes in it reach the decoder unchanged.
  const auto decoded = reply::Decode("{\"message\":\"" + literal + "\"}");
  if (!decoded.ok()) {
    ADD_FAILURE() << literal << " -> " << decoded.error().text;
    return {};
  }
  return decoded.value().Message;
}

const std::string kFFFD = "\xEF\xBF\xBD";

TEST(DecodeText, TwoCharacterEscapes) {
  EXPECT_EQ(Unescaped(R"(\"\\\/\b\f\n\r\t)"), "\"\\/\b\f\n\r\t");
  EXPECT_EQ(Unescaped(R"(a\\nb)"), "a\\nb");
}

TEST(DecodeText, UnicodeEscapes) {
  EXPECT_EQ(Unescaped(R"(\u0041\u00e9\u4E2D\u0000z)"), "A\xC3\xA9\xE4\xB8\xAD\0z"s);
  // These escapes mark the edges of the one-, two- and three-byte UTF-8 forms.
  EXPECT_EQ(Unescaped(R"(\u007f\u0080\u07ff\u0800\uffff)"), "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF");
}

TEST(DecodeText, SurrogatePairsBecomeOneCharacter) {
  // The pair combines as 0x10000 + (0xD83D − 0xD800) × 0x400 + (0xDE00 − 0xDC00) = 0x1F600, which
  // takes four bytes in UTF-8.
  EXPECT_EQ(Unescaped(R"(\ud83d\ude00)"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Unescaped(R"(\uD800\uDC00\uDBFF\uDFFF)"), "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF");
}

TEST(DecodeText, UnpairedSurrogatesBecomeReplacementCharacters) {
  EXPECT_EQ(Unescaped(R"(\ud83d)"), kFFFD);
  EXPECT_EQ(Unescaped(R"(\ude00)"), kFFFD);
  EXPECT_EQ(Unescaped(R"(\ud83dx)"), kFFFD + "x");
  EXPECT_EQ(Unescaped(R"(\ud83d\n)"), kFFFD + "\n");
  // Only the first escape is spoilt; the one after it is decoded on its own.
  EXPECT_EQ(Unescaped(R"(\ud83d\u0041)"), kFFFD + "A");
  // The first high surrogate has no low surrogate after it, so it is replaced, and the second high
  // surrogate pairs with the low one.
  EXPECT_EQ(Unescaped(R"(\ud83d\ud83d\ude00)"), kFFFD + "\xF0\x9F\x98\x80");
  // A low surrogate coming before a high one makes no pair, so each is replaced.
  EXPECT_EQ(Unescaped(R"(\ude00\ud83d)"), kFFFD + kFFFD);
}

TEST(DecodeText, WellFormedUtf8IsKept) {
  EXPECT_EQ(Unescaped("\xE7\xBE\x8E\xE5\x85\x83 \xF0\x9F\x98\x80 \xEF\xBF\xBD \xC2\x80"),
            "\xE7\xBE\x8E\xE5\x85\x83 \xF0\x9F\x98\x80 \xEF\xBF\xBD \xC2\x80");
}

TEST(DecodeText, EachMalformedByteBecomesOneReplacementCharacter) {
  const std::pair<std::string, std::string> cases[] = {
      {"\xFF", kFFFD},
      {"a\x80z", "a" + kFFFD + "z"},
      {"\xE4\xB8", kFFFD + kFFFD},  // cut short
      {"\xE4\xB8\\n", kFFFD + kFFFD + "\n"},
      {"\xED\xA0\x80", kFFFD + kFFFD + kFFFD},              // an encoded surrogate
      {"\xC0\x80", kFFFD + kFFFD},                          // overlong
      {"\xE0\x9F\xBF", kFFFD + kFFFD + kFFFD},              // overlong
      {"\xF0\x8F\xBF\xBF", kFFFD + kFFFD + kFFFD + kFFFD},  // overlong
      {"\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},  // beyond U+10FFFF
      {"\xF5\xC2", kFFFD + kFFFD},
      {"\xE4\xE4\xB8\xAD", kFFFD + "\xE4\xB8\xAD"},
  };
  // Each byte of a cut-short, overlong, surrogate or out-of-range sequence is replaced on its own;
  // in the last case the bad lead byte costs only itself, and the valid sequence after it is kept.
  for (const auto& [raw, text] : cases) EXPECT_EQ(Unescaped(raw), text);
}

TEST(DecodeText, RecordFieldsAreUnescapedAlike) {
  const auto decoded = reply::Decode(R"({"data":[{"currencyCHName":"\u7f8e\u5143","cashBuy":"7\u002e1"}]})");
  ASSERT_TRUE(decoded.ok());
  const reply::GetLatestBody& envelope = decoded.value();
  ASSERT_EQ(envelope.Data.size(), 1u);
  EXPECT_EQ(envelope.Data[0].CurrencyCHName, "美元");
  EXPECT_EQ(envelope.Data[0].CashBuy, "7.1");
}

}  // namespace
