// Title formatting of header cells.
#include "table/detail/title_format.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "text/quote.h"

namespace table::detail {
namespace {

struct TitleCase {
  std::string in;
  std::string out;
};

// Test names show the input, quoted and escaped: it may be empty or hold line feeds and invalid UTF-8.
void PrintTo(const TitleCase& c, std::ostream* os) { *os << text::QuoteText(c.in); }

class TitleFormatting : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleFormatting, Formats) { EXPECT_EQ(FormatTitle(GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(
    Examples, TitleFormatting,
    ::testing::Values(TitleCase{"currencyName", "CURRENCY NAME"}, TitleCase{"PDFLoader", "PDF LOADER"},
                      TitleCase{"iPhone", "I PHONE"}, TitleCase{"Name", "NAME"}, TitleCase{"unit_price", "UNIT PRICE"},
                      TitleCase{"a__b", "A    B"},  // a run of two underscores is kept, then both become spaces
                      TitleCase{"rate1.5", "RATE 1 . 5"}, TitleCase{"v2.0beta", "V 2 . 0 BETA"},
                      TitleCase{"币.种", "币 种"}, TitleCase{"币_种", "币 种"}, TitleCase{"a  b", "A B"},
                      TitleCase{"币  种", "币  种"}, TitleCase{"__", " "}, TitleCase{"_", ""}, TitleCase{"", ""},
                      TitleCase{"_.", "."},  // the full stop sees the underscore already turned into a space
                      TitleCase{"._", " "},  // but its right neighbour as it was: an underscore
                      TitleCase{"币\n种", "币\n种"}, TitleCase{"a\nb", "A B"}, TitleCase{"  trimmed  ", "TRIMMED"},
                      TitleCase{"straße", "STRAßE"},  // simple mapping: ß has no one-character upper case
                      TitleCase{"éclairÀ", "ÉCLAIR À"}, TitleCase{"发布时间", "发布时间"},
                      TitleCase{"a\xFF_b", "A\uFFFD B"},  // invalid UTF-8: one run, underscore still replaced
                      TitleCase{"x.\xC3", "X \uFFFD"},
                      // One letter class throughout, nothing to drop or replace: only upper-cased.
                      TitleCase{"RATE", "RATE"}, TitleCase{"2024", "2024"}, TitleCase{"\u01C5", "\u01C4"},
                      TitleCase{"\uFFFD", "\uFFFD"}, TitleCase{"\xFF", "\uFFFD"}));

}  // namespace
}  // namespace table::detail
