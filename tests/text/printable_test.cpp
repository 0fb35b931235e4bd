// The generated printable table: on characters whose answers are well known, and on every code point
// against the Unicode data itself (read without the generator, so that a fault of the generator cannot
// hide behind its own output).
#include "text/detail/printable.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/ucd_inputs.h"
#include "support/ucd_json.h"

namespace {

TEST(PrintableTable, AcceptsGraphicCharactersAndTheSpaceOnly) {
  for (char32_t cp : {U'a', U' ', U'~', U'\u4e2d', U'\u0301', U'\u20ac', U'\ufffd', U'\U0001F600', U'\u00e9'}) {
    EXPECT_TRUE(text::detail::IsPrintable(cp)) << static_cast<unsigned>(cp);
  }
  for (char32_t cp : {U'\t', U'\n', char32_t{0x7F}, U'\u0085', U'\u00a0', U'\u2028', U'\u200b', U'\u3000', U'\ue000',
                      char32_t{0xD800}, U'\u0378', U'\U0010FFFF'}) {
    EXPECT_FALSE(text::detail::IsPrintable(cp)) << static_cast<unsigned>(cp);
  }
}

TEST(PrintableTable, EveryCodePointMatchesTheData) {
  if (!testsupport::UcdInputsPresent()) GTEST_SKIP() << testsupport::MissingUcdMessage();
  const auto categories =
      testsupport::ReadRangeProperty(testsupport::GeneralCategoryFile(), "DerivedGeneralCategory", "category", "");
  ASSERT_TRUE(categories);
  std::size_t mismatches = 0;
  for (char32_t cp = 0; cp < 0x110000; ++cp) {
    const bool printable =
        cp == 0x20 || std::string_view("LMNPS").find((*categories)[cp].at(0)) != std::string_view::npos;
    if (text::detail::IsPrintable(cp) != printable && ++mismatches <= 20) {
      ADD_FAILURE() << "printable differs at U+" << std::hex << std::uppercase << static_cast<unsigned>(cp);
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

}  // namespace
