// Quoting texts for messages: what stays as it is and what is escaped, and how.
#include "text/quote.h"

#include <gtest/gtest.h>

namespace text {
namespace {

TEST(QuoteTextTest, EscapesWhatWouldNotShowPlainly) {
  const struct {
    std::string_view in;
    std::string_view quoted;
  } cases[] = {
      {"", "\"\""},
      {"yes", "\"yes\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\a\b\f\n\r\t\v", "\"\\a\\b\\f\\n\\r\\t\\v\""},
      {std::string_view("\x00\x01\x1f\x7f", 4), "\"\\x00\\x01\\x1f\\x7f\""},
      {"\xff", "\"\\xff\""},
      {"a\xc3", "\"a\\xc3\""},                  // cut sequence
      {"\xc0\xaf", "\"\\xc0\\xaf\""},           // overlong form
      {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},  // encoded surrogate
      {"é币", "\"é币\""},
      {"\xc2\xa0", "\"\\u00a0\""},  // no-break space is not printable
      {"\xc2\x85", "\"\\u0085\""},
      {"\xe2\x80\x8b", "\"\\u200b\""},          // format character
      {"\xe3\x80\x80", "\"\\u3000\""},          // ideographic space
      {"\xf3\xa0\x80\x81", "\"\\U000e0001\""},  // language tag, a format character
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},     // a real U+FFFD is printable
      {"😀", "\"😀\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QuoteText(c.in), c.quoted) << "input: " << c.in;
    // The escapes alone are the quoted form's inside.
    EXPECT_EQ(EscapeText(c.in), c.quoted.substr(1, c.quoted.size() - 2)) << "input: " << c.in;
  }
}

}  // namespace
}  // namespace text
