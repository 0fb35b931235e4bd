// Malformed bodies: every context of the syntax error, the way the offending byte is shown, the
// nesting limit, and that nothing of a malformed body is stored.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "reply/decode.h"

namespace {

using namespace std::string_literals;

// Returns the error text, or "<no error>" when decoding succeeds, a marker that no error text
// equals, so success and failure can be compared in a single EXPECT_EQ.
std::string ErrorText(const std::string& body) {
  const auto decoded = reply::Decode(body);
  return decoded.ok() ? "<no error>" : decoded.error().text;
}

// A malformed body paired with the exact error text it must produce.
struct SyntaxCase {
  std::string body;
  std::string text;
};

// Shows the body with its unprintable bytes in hex, so a failing case can be told apart.
void PrintTo(const SyntaxCase& c, std::ostream* os) {
  // Maps a value from 0 to 15 onto its lowercase hex digit.
  static constexpr char kHex[] = "0123456789abcdef";
  *os << '"';
  for (const char ch : c.body) {
    const auto byte = static_cast<unsigned char>(ch);
    // Printable ASCII from 0x20 to 0x7E is written as it is; any other byte becomes \x and two hex
    // digits, so 0xC5 prints as \xc5 (high nibble c, low nibble 5).
    if (byte >= 0x20 && byte < 0x7F) {
      *os << ch;
    } else {
      *os << "\\x" << kHex[byte >> 4] << kHex[byte & 0xF];
    }
  }
  *os << '"';
}

class DecodeSyntaxError : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(DecodeSyntaxError, ReportsTheExactText) { EXPECT_EQ(ErrorText(GetParam().body), GetParam().text); }

// This text is reported whenever the body ends before a value is complete, whatever state the
// parser is in.
const std::string kEnd = "unexpected end of JSON input";

INSTANTIATE_TEST_SUITE_P(EndOfInput, DecodeSyntaxError,
                         ::testing::Values(SyntaxCase{"", kEnd}, SyntaxCase{" \t\r\n ", kEnd}, SyntaxCase{"{", kEnd},
                                           SyntaxCase{"[", kEnd}, SyntaxCase{"[1,", kEnd}, SyntaxCase{"[1", kEnd},
                                           SyntaxCase{"{\"a\"", kEnd}, SyntaxCase{"{\"a\":", kEnd},
                                           SyntaxCase{"{\"a\":1", kEnd}, SyntaxCase{"{\"a\":1,", kEnd},
                                           SyntaxCase{"\"abc", kEnd}, SyntaxCase{"\"\\", kEnd},
                                           SyntaxCase{"\"\\u12", kEnd}, SyntaxCase{"-", kEnd}, SyntaxCase{"1.", kEnd},
                                           SyntaxCase{"1e", kEnd}, SyntaxCase{"1E-", kEnd}, SyntaxCase{"t", kEnd},
                                           SyntaxCase{"tru", kEnd}, SyntaxCase{"fals", kEnd}, SyntaxCase{"nul", kEnd},
                                           SyntaxCase{"{\"data\":[{\"cashBuy\":\"1\"}", kEnd}));

INSTANTIATE_TEST_SUITE_P(
    Contexts, DecodeSyntaxError,
    ::testing::Values(SyntaxCase{"x", "invalid character 'x' looking for beginning of value"},
                      SyntaxCase{"<html><body>502</body></html>",
                                 "invalid character '<' looking for beginning of value"},
                      SyntaxCase{"\xEF\xBB\xBF{}", "invalid character '\xC3\xAF' looking for beginning of value"},
                      SyntaxCase{"+1", "invalid character '+' looking for beginning of value"},
                      SyntaxCase{".5", "invalid character '.' looking for beginning of value"},
                      SyntaxCase{"[1,]", "invalid character ']' looking for beginning of value"},
                      SyntaxCase{"[,1]", "invalid character ',' looking for beginning of value"},
                      SyntaxCase{"{\"a\": }", "invalid character '}' looking for beginning of value"},
                      SyntaxCase{"// note\n{}", "invalid character '/' looking for beginning of value"},
                      SyntaxCase{"{}{}", "invalid character '{' after top-level value"},
                      SyntaxCase{"{} \n x", "invalid character 'x' after top-level value"},
                      SyntaxCase{"[1]/* note */", "invalid character '/' after top-level value"},
                      SyntaxCase{"01", "invalid character '1' after top-level value"},
                      SyntaxCase{"-01", "invalid character '1' after top-level value"},
                      SyntaxCase{"truex", "invalid character 'x' after top-level value"},
                      SyntaxCase{"{,}", "invalid character ',' looking for beginning of object key string"},
                      SyntaxCase{"{\"a\":1,}", "invalid character '}' looking for beginning of object key string"},
                      SyntaxCase{"{'a':1}", "invalid character '\\'' looking for beginning of object key string"},
                      SyntaxCase{"{a:1}", "invalid character 'a' looking for beginning of object key string"},
                      SyntaxCase{"{\"a\" 1}", "invalid character '1' after object key"},
                      SyntaxCase{"{\"a\",1}", "invalid character ',' after object key"},
                      SyntaxCase{"{\"a\":1 \"b\":2}", "invalid character '\"' after object key:value pair"},
                      SyntaxCase{"{\"a\":1]", "invalid character ']' after object key:value pair"},
                      SyntaxCase{"[1 2]", "invalid character '2' after array element"},
                      SyntaxCase{"[01]", "invalid character '1' after array element"},
                      SyntaxCase{"[1}", "invalid character '}' after array element"},
                      SyntaxCase{"{\"a\":01}", "invalid character '1' after object key:value pair"},
                      SyntaxCase{"\"a\tb\"", "invalid character '\\t' in string literal"},
                      SyntaxCase{"\"a\nb\"", "invalid character '\\n' in string literal"},
                      SyntaxCase{"\"\\x\"", "invalid character 'x' in string escape code"},
                      SyntaxCase{"\"\\'\"", "invalid character '\\'' in string escape code"},
                      SyntaxCase{"\"\\U0041\"", "invalid character 'U' in string escape code"},
                      SyntaxCase{"\"\\u12g4\"", "invalid character 'g' in \\u hexadecimal character escape"},
                      SyntaxCase{"\"\\u\"", "invalid character '\"' in \\u hexadecimal character escape"},
                      SyntaxCase{"-x", "invalid character 'x' in numeric literal"},
                      SyntaxCase{"[-]", "invalid character ']' in numeric literal"},
                      SyntaxCase{"- 1", "invalid character ' ' in numeric literal"},
                      SyntaxCase{"1.x", "invalid character 'x' after decimal point in numeric literal"},
                      SyntaxCase{"[1.]", "invalid character ']' after decimal point in numeric literal"},
                      SyntaxCase{"1ex", "invalid character 'x' in exponent of numeric literal"},
                      SyntaxCase{"1e+x", "invalid character 'x' in exponent of numeric literal"},
                      SyntaxCase{"1e++1", "invalid character '+' in exponent of numeric literal"},
                      SyntaxCase{"tx", "invalid character 'x' in literal true (expecting 'r')"},
                      SyntaxCase{"trUe", "invalid character 'U' in literal true (expecting 'u')"},
                      SyntaxCase{"trux", "invalid character 'x' in literal true (expecting 'e')"},
                      SyntaxCase{"fx", "invalid character 'x' in literal false (expecting 'a')"},
                      SyntaxCase{"fax", "invalid character 'x' in literal false (expecting 'l')"},
                      SyntaxCase{"falx", "invalid character 'x' in literal false (expecting 's')"},
                      SyntaxCase{"falsx", "invalid character 'x' in literal false (expecting 'e')"},
                      SyntaxCase{"nx", "invalid character 'x' in literal null (expecting 'u')"},
                      SyntaxCase{"nux", "invalid character 'x' in literal null (expecting 'l')"},
                      SyntaxCase{"[nulL]", "invalid character 'L' in literal null (expecting 'l')"},
                      SyntaxCase{"True", "invalid character 'T' looking for beginning of value"}));

// How the offending byte appears between the quotes.
INSTANTIATE_TEST_SUITE_P(
    ByteDisplay, DecodeSyntaxError,
    ::testing::Values(SyntaxCase{"'", "invalid character '\\'' looking for beginning of value"},
                      SyntaxCase{"\\", "invalid character '\\\\' looking for beginning of value"},
                      SyntaxCase{"[1\"", "invalid character '\"' after array element"},
                      SyntaxCase{"\0"s, "invalid character '\\x00' looking for beginning of value"},
                      SyntaxCase{"\"\x01\"", "invalid character '\\x01' in string literal"},
                      SyntaxCase{"\"\a\"", "invalid character '\\a' in string literal"},
                      SyntaxCase{"\"\b\"", "invalid character '\\b' in string literal"},
                      SyntaxCase{"\"\f\"", "invalid character '\\f' in string literal"},
                      SyntaxCase{"\"\r\"", "invalid character '\\r' in string literal"},
                      SyntaxCase{"\v", "invalid character '\\v' looking for beginning of value"},
                      SyntaxCase{"\x1b", "invalid character '\\x1b' looking for beginning of value"},
                      SyntaxCase{"\x1f", "invalid character '\\x1f' looking for beginning of value"},
                      SyntaxCase{"\x7f", "invalid character '\\x7f' looking for beginning of value"},
                      SyntaxCase{"~", "invalid character '~' looking for beginning of value"},
                      SyntaxCase{"\x80", "invalid character '\\u0080' looking for beginning of value"},
                      SyntaxCase{"\x9f", "invalid character '\\u009f' looking for beginning of value"},
                      SyntaxCase{"\xa0", "invalid character '\\u00a0' looking for beginning of value"},
                      SyntaxCase{"\xad", "invalid character '\\u00ad' looking for beginning of value"},
                      SyntaxCase{"\xa1", "invalid character '\xC2\xA1' looking for beginning of value"},
                      SyntaxCase{"\xac", "invalid character '\xC2\xAC' looking for beginning of value"},
                      SyntaxCase{"\xae", "invalid character '\xC2\xAE' looking for beginning of value"},
                      SyntaxCase{"\xe4\xb8\xad", "invalid character '\xC3\xA4' looking for beginning of value"},
                      SyntaxCase{"\xff", "invalid character '\xC3\xBF' looking for beginning of value"}));

// Wraps inner in `levels` copies of open and of close; Nested(2, "{\"x\":", "1", "}") gives
// {"x":{"x":1}}.
std::string Nested(std::size_t levels, const std::string& open, const std::string& inner, const std::string& close) {
  std::string body;
  for (std::size_t i = 0; i < levels; ++i) body += open;
  body += inner;
  for (std::size_t i = 0; i < levels; ++i) body += close;
  return body;
}

TEST(DecodeDepth, TenThousandLevelsAreWellFormed) {
  // Arrays at the top level are a type error, which shows the syntax check passed.
  EXPECT_EQ(ErrorText(Nested(10000, "[", "", "]")), "json: cannot unmarshal array into value of type GetLatestBody");
  // The nested objects under the unknown key "x" are skipped whole, so 10000 levels decode with no
  // error.
  EXPECT_EQ(ErrorText(Nested(10000, "{\"x\":", "1", "}")), "<no error>");
  // The envelope object is level one and the 9999 arrays bring the count to 10000, so the syntax
  // check passes; the first element is an array, which is why the error names the element type.
  EXPECT_EQ(ErrorText("{\"data\":" + Nested(9999, "[", "", "]") + "}"),
            "json: cannot unmarshal array into field GetLatestBody.data of type GetLatestData");
}

TEST(DecodeDepth, LevelTenThousandAndOneFailsAtItsBracket) {
  // One level more fails at the bracket that opens level 10001, and the error names that bracket.
  EXPECT_EQ(ErrorText(Nested(10001, "[", "", "]")), "invalid character '[' exceeded max depth");
  EXPECT_EQ(ErrorText(Nested(10001, "{\"x\":", "1", "}")), "invalid character '{' exceeded max depth");
  // The limit strikes as the bracket is read, before the body turns out to be cut short.
  EXPECT_EQ(ErrorText(Nested(10000, "[", "{", "")), "invalid character '{' exceeded max depth");
  // Closed levels no longer count.
  EXPECT_EQ(ErrorText("[" + Nested(9999, "[", "", "]") + "," + Nested(9999, "[", "", "]") + "]"),
            "json: cannot unmarshal array into value of type GetLatestBody");
}

// The first reply is complete and well-formed, yet the reply that trails it fails the whole
// decode, and only the error is returned.
TEST(DecodeSyntax, FailsAWholeReplyThatMoreFollows) {
  EXPECT_EQ(ErrorText(R"({"code":0,"data":[{"cashBuy":"1"},{}]} {"code":1})"),
            "invalid character '{' after top-level value");
}

// A syntax error anywhere wins over a type mismatch found earlier in the body, here the string
// code and the numeric cashBuy; the second case shows the same for a trailing NUL byte.
TEST(DecodeSyntax, WinsOverAnEarlierTypeError) {
  EXPECT_EQ(ErrorText(R"({"code":"0","data":[{"cashBuy":1}],"message":tru})"),
            "invalid character '}' in literal true (expecting 'e')");
  EXPECT_EQ(ErrorText(R"({"code":"0"})"
                      "\x00"s),
            "invalid character '\\x00' after top-level value");
}

// Invalid UTF-8 in a string value or in a key is no syntax error, and the unknown key made of one
// such byte is simply skipped.
TEST(DecodeSyntax, AcceptsMalformedUtf8InsideStrings) {
  EXPECT_EQ(ErrorText("{\"message\":\"\xff\xc0\x80\xed\xa0\x80\",\"\xfe\":1}"), "<no error>");
}

}  // namespace
