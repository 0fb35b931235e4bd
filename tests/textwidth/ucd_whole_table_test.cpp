// Every code point of the compiled width table against the Unicode data itself, read here without the
// generator, so that a fault of the generator cannot hide behind its own output. (The letter-case and
// printable tables are checked the same way by the table and text tests.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/shell_quote.h"
#include "support/ucd_inputs.h"
#include "support/ucd_json.h"
#include "textwidth/detail/measure.h"
#include "textwidth_test_support.h"

namespace textwidth {
namespace {

using test_support::ScopedModes;
using test_support::ScopedTabSpan;

constexpr char32_t kCodePoints = 0x110000;

bool InWideDefaultRange(char32_t cp) {
  return (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0x20000 && cp <= 0x2FFFD) || (cp >= 0x30000 && cp <= 0x3FFFD);
}

// The width rows, written out straight from the data.
std::size_t ReferenceWidth(char32_t cp, const std::string& category, const std::string& eastAsianWidth,
                           bool wideAmbiguous, bool narrowBox, std::size_t tab) {
  if (cp == 0x09) return tab;
  if (narrowBox && cp >= 0x2500 && cp <= 0x257F) return 1;
  if (cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F)) return 0;
  if (category == "Mn" || category == "Me" || category == "Cf" || cp == 0x2028 || cp == 0x2029 || cp == 0xFFFE ||
      cp == 0xFFFF) {
    return 0;
  }
  if (eastAsianWidth == "W" || eastAsianWidth == "F" || (cp >= 0x1F1E6 && cp <= 0x1F1FF)) return 2;
  if (eastAsianWidth == "A" && cp != 0xFFFD) return wideAmbiguous ? 2 : 1;
  return 1;
}

TEST(UnicodeTables, WidthOfEveryCodePointMatchesTheData) {
  if (!testsupport::UcdInputsPresent()) GTEST_SKIP() << testsupport::MissingUcdMessage();
  const auto categories =
      testsupport::ReadRangeProperty(testsupport::GeneralCategoryFile(), "DerivedGeneralCategory", "category", "");
  auto widths = testsupport::ReadRangeProperty(testsupport::EastAsianWidthFile(), "EastAsianWidth", "width", "");
  ASSERT_TRUE(categories && widths) << "unexpected shape of the Unicode data files";
  for (char32_t cp = 0; cp < kCodePoints; ++cp) {
    ASSERT_FALSE((*categories)[cp].empty()) << "no category for code point " << static_cast<unsigned>(cp);
    std::string& width = (*widths)[cp];
    if (width.empty()) width = InWideDefaultRange(cp) ? "W" : "N";  // the data file's stated defaults
  }

  ScopedTabSpan tab(5);
  const struct {
    bool wide;
    bool narrowBox;
  } modeSets[] = {{false, false}, {true, false}, {true, true}};
  for (const auto& modes : modeSets) {
    ScopedModes scoped(modes.wide, modes.narrowBox);
    std::size_t mismatches = 0;
    for (char32_t cp = 0; cp < kCodePoints; ++cp) {
      const std::size_t expected = ReferenceWidth(cp, (*categories)[cp], (*widths)[cp], modes.wide, modes.narrowBox, 5);
      const std::size_t actual = detail::CodePointColumns(cp, modes.wide, modes.narrowBox);
      if (actual != expected && ++mismatches <= 20) {
        ADD_FAILURE() << "U+" << std::hex << std::uppercase << static_cast<unsigned>(cp) << std::dec << ": table "
                      << actual << ", data " << expected << " (wide " << modes.wide << ", narrow box "
                      << modes.narrowBox << ")";
      }
      // Through the decoder as well, for every code point that has a UTF-8 form (ASCII has its own rules).
      if (cp >= 0x80 && (cp < 0xD800 || cp > 0xDFFF) && !modes.wide) {
        const std::size_t measured = detail::MeasureUncached(test_support::Utf8(std::u32string(1, cp)));
        if (measured != expected && ++mismatches <= 20) {
          ADD_FAILURE() << "U+" << std::hex << std::uppercase << static_cast<unsigned>(cp) << std::dec << ": measured "
                        << measured << ", data " << expected;
        }
      }
    }
    EXPECT_EQ(mismatches, 0u);
  }
}

TEST(UnicodeTables, GeneratorReproducesTheCommittedFiles) {
  if (!testsupport::UcdInputsPresent()) GTEST_SKIP() << testsupport::MissingUcdMessage();
  if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  const std::string command = "python3 " +
                              testsupport::ShellQuoted(std::string(TESQUAL_SOURCE_ROOT) + "/tools/gen_unicode_tables") +
                              " --check --ucd-dir " + testsupport::ShellQuoted(testsupport::UcdDir().string());
  EXPECT_EQ(std::system(command.c_str()), 0) << command << " reports generated files that differ from the commit";
}

}  // namespace
}  // namespace textwidth
