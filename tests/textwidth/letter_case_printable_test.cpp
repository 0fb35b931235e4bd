// The generated letter-case and printable tables on characters whose answers are well known.
#include <gtest/gtest.h>

#include "table/detail/letter_case.h"
#include "text/detail/printable.h"

namespace {

using table::detail::ClassOf;
using table::detail::LetterClass;
using table::detail::SimpleUpper;

// Decimal digits outside ASCII, such as U+0663 and U+1D7CE, count as kDigit, while title-case
// letters, letter numbers like U+2160, ideographs, punctuation, the space and NUL all fall in
// kOther.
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

// SimpleUpper yields exactly one code point: where upper case needs more than one, as for U+00DF,
// U+0149 or the U+FB00 ligature, the input comes back unchanged; final sigma U+03C2 becomes U+03A3
// and title-case U+01C5 becomes U+01C4.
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

// Combining U+0301 and U+FFFD count as printable, while the no-break and ideographic spaces,
// U+2028, the format character U+200B, private use, a surrogate, an unassigned point and U+10FFFF
// do not.
TEST(PrintableTable, AcceptsGraphicCharactersAndTheSpaceOnly) {
  for (char32_t cp : {U'a', U' ', U'~', U'\u4e2d', U'\u0301', U'\u20ac', U'\ufffd', U'\U0001F600', U'\u00e9'}) {
    EXPECT_TRUE(text::detail::IsPrintable(cp)) << static_cast<unsigned>(cp);
  }
  for (char32_t cp : {U'\t', U'\n', char32_t{0x7F}, U'\u0085', U'\u00a0', U'\u2028', U'\u200b', U'\u3000', U'\ue000',
                      char32_t{0xD800}, U'\u0378', U'\U0010FFFF'}) {
    EXPECT_FALSE(text::detail::IsPrintable(cp)) << static_cast<unsigned>(cp);
  }
}

}  // namespace
