// The generated letter-case tables: on characters whose answers are well known, and on every code point
// against the Unicode data itself (read without the generator, so that a fault of the generator cannot
// hide behind its own output).
#include "table/detail/letter_case.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ucd_inputs.h"
#include "support/ucd_json.h"

namespace {

using table::detail::ClassOf;
using table::detail::LetterClass;
using table::detail::SimpleUpper;

// One past U+10FFFF, so the loops cover every code point and the vector upper can be indexed by
// code point directly.
constexpr char32_t kCodePoints = 0x110000;

// Only Ll, Lu and Nd get their own class: the title-case U+01C5 (Lt) and the Roman numeral U+2160
// (Nl) fall to kOther, while U+1D7CE, an Nd digit outside the BMP, is kDigit.
TEST(LetterCaseTables, ClassifiesLettersAndDigits) {
  const std::pair<char32_t, LetterClass> cases[] = {
      {U'a', LetterClass::kLower},          {U'z', LetterClass::kLower},          {U'A', LetterClass::kUpper},
      {U'Z', LetterClass::kUpper},          {U'0', LetterClass::kDigit},          {U'9', LetterClass::kDigit},
      {U'\u00e9', LetterClass::kLower},     {U'\u00c9', LetterClass::kUpper},     {U'\u00df', LetterClass::kLower},
      {U'\u0663', LetterClass::kDigit},  // Arabic-Indic three
      {U'\u01c5', LetterClass::kOther},  // title-case letter
      {U'\u4e2d', LetterClass::kOther},     {U'_', LetterClass::kOther},          {U' ', LetterClass::kOther},
      {U'.', LetterClass::kOther},          {U'\u2160', LetterClass::kOther},  // Roman numeral: Nl
      {U'\U0001D7CE', LetterClass::kDigit}, {U'\U0010FFFF', LetterClass::kOther}, {0, LetterClass::kOther},
  };
  for (const auto& [cp, expected] : cases) {
    EXPECT_EQ(ClassOf(cp), expected) << static_cast<unsigned>(cp);
  }
}

// SimpleUpper returns a single code point, so letters whose upper case needs several characters,
// such as U+00DF, U+0149 and U+FB00, map to themselves, while final sigma U+03C2 maps to U+03A3.
TEST(LetterCaseTables, UpperCasesOneToOne) {
  const std::pair<char32_t, char32_t> cases[] = {
      {U'a', U'A'},           {U'z', U'Z'},           {U'A', U'A'},
      {U'\u00e9', U'\u00c9'}, {U'\u00df', U'\u00df'},  // no single upper-case letter
      {U'\u00ff', U'\u0178'}, {U'\u01c5', U'\u01c4'}, {U'\u0149', U'\u0149'},
      {U'\ufb00', U'\ufb00'}, {U'\u03c2', U'\u03a3'}, {U'\U0001E922', U'\U0001E900'},
      {U'\u4e2d', U'\u4e2d'}, {U'1', U'1'},
  };
  for (const auto& [cp, expected] : cases) {
    EXPECT_EQ(SimpleUpper(cp), expected) << static_cast<unsigned>(cp);
  }
}

TEST(LetterCaseTables, EveryCodePointMatchesTheData) {
  // Skipped rather than failed when the Unicode data files are not present.
  if (!testsupport::UcdInputsPresent()) GTEST_SKIP() << testsupport::MissingUcdMessage();
  const auto categories =
      testsupport::ReadRangeProperty(testsupport::GeneralCategoryFile(), "DerivedGeneralCategory", "category", "");
  const auto unicodeData = testsupport::ReadJsonFile(testsupport::UnicodeDataFile());
  ASSERT_TRUE(categories && unicodeData);
  const testsupport::JsonValue* records = unicodeData->Member("UnicodeData");
  ASSERT_TRUE(records != nullptr && !records->items.empty());
  // Every code point starts as its own upper case; only records with a non-empty upper field
  // change it, with both fields read as hexadecimal.
  std::vector<char32_t> upper(kCodePoints);
  for (char32_t cp = 0; cp < kCodePoints; ++cp) upper[cp] = cp;
  for (const testsupport::JsonValue& record : records->items) {
    const testsupport::JsonValue* mapping = record.Member("upper");
    if (mapping != nullptr && !mapping->text.empty()) {
      upper[std::stoul(record.Member("codepoint")->text, nullptr, 16)] =
          static_cast<char32_t>(std::stoul(mapping->text, nullptr, 16));
    }
  }

  std::size_t mismatches = 0;
  // Every mismatch is counted, but only the first 20 are printed, so a wrong table cannot flood
  // the log with up to 0x110000 failures.
  const auto report = [&](char32_t cp, const char* what) {
    if (++mismatches <= 20) {
      ADD_FAILURE() << what << " differs at U+" << std::hex << std::uppercase << static_cast<unsigned>(cp);
    }
  };
  for (char32_t cp = 0; cp < kCodePoints; ++cp) {
    const std::string& category = (*categories)[cp];
    // Ll, Lu and Nd each map to their own class and every other category to kOther, the split
    // ClassOf is held to.
    const LetterClass expectedClass = category == "Ll"   ? LetterClass::kLower
                                      : category == "Lu" ? LetterClass::kUpper
                                      : category == "Nd" ? LetterClass::kDigit
                                                         : LetterClass::kOther;
    if (ClassOf(cp) != expectedClass) report(cp, "letter class");
    if (SimpleUpper(cp) != upper[cp]) report(cp, "upper case");
  }
  // The total must be zero, including mismatches past the 20 printed.
  EXPECT_EQ(mismatches, 0u);
}

}  // namespace
