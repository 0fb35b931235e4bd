// Cutting texts to a number of columns, with and without a suffix, escape sequences kept whole.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "textwidth/textwidth.h"
#include "textwidth_test_support.h"

namespace textwidth {
namespace {

using test_support::ScopedModes;
using test_support::ScopedTabSpan;
using test_support::Utf8;

const std::string kEllipsis = Utf8(U"\u2026");
const std::string kReset = "\x1b[0m";

struct CutCase {
  std::string text;
  long long maxWidth;
  std::string suffix;
  std::string expected;
};

void ExpectCuts(const std::vector<CutCase>& cases) {
  for (const CutCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text) + " to " + std::to_string(c.maxWidth) + " with " +
                 ::testing::PrintToString(c.suffix));
    EXPECT_EQ(CutToWidth(c.text, c.maxWidth, c.suffix), c.expected);
  }
}

TEST(CutToWidth, ShortensPlainAndWideText) {
  ScopedModes modes(false, false);
  ExpectCuts({
      {"abcdef", 4, "", "abcd"},
      {"中文字", 5, "", "中文"},  // the ideograph crossing the limit is dropped whole
      {"a中b", 2, "", "a"},
      {"中", 1, "", ""},
      {"abc", 0, "", ""},
      {"abc", -1, "", ""},
      {"abc", LLONG_MIN, "", ""},
      {"abc", 3, "", "abc"},
      {"abc", LLONG_MAX, "", "abc"},
      {Utf8(U"abe\u0301f"), 3, "", Utf8(U"abe\u0301")},  // zero width after the last fit stays
      {Utf8(U"ab\u0301\u200Dcd"), 2, "", Utf8(U"ab\u0301\u200D")},
      {"a\xff"
       "bcdef",
       3, "", Utf8(U"a\uFFFDb")},  // invalid bytes come out as U+FFFD
  });
}

TEST(CutToWidth, SuffixIsAddedWheneverItFits) {
  ScopedModes modes(false, false);
  ExpectCuts({
      {"abcdef", 4, kEllipsis, "abc" + kEllipsis},
      {"ab", 4, kEllipsis, "ab" + kEllipsis},  // nothing cut, but the suffix fits
      {"abcd", 4, kEllipsis, "abcd"},
      {"abcdef", 4, "..", "ab.."},
      {"abcdef", 2, "xyz", ""},             // suffix wider than the limit
      {"abcdef", 1, kEllipsis, kEllipsis},  // no room left for text
      {"中文字", 4, kEllipsis, "中" + kEllipsis},
  });
}

TEST(CutToWidth, TextsWithoutColumns) {
  ScopedModes modes(false, false);
  ExpectCuts({
      {"", 3, "", ""},
      {"", 0, "", ""},
      {"", 3, kEllipsis, kEllipsis},
      {"", 0, kEllipsis, ""},
      {"\x1b[31m", 0, "", ""},
      {"\x1b[31m", 3, "", "\x1b[31m"},  // kept unchanged, no reset added
      {Utf8(U"\u0301"), 2, "", Utf8(U"\u0301")},
      {"\n\n", 5, kEllipsis, kEllipsis},
  });
}

TEST(CutToWidth, KeepsEscapeSequencesWholeAndResetsAfterThem) {
  ScopedModes modes(false, false);
  ExpectCuts({
      {"\x1b[31mabcdef" + kReset, 3, "", "\x1b[31mabc" + kReset},
      {"\x1b[1mab", 5, "", "\x1b[1mab" + kReset},             // fits: reset appended
      {"\x1b[31mab" + kReset, 5, "", "\x1b[31mab" + kReset},  // already ends with it
      {"\x1b[31mab" + kReset + "cdef", 3, "", "\x1b[31mab" + kReset + "c" + kReset},
      {"\x1b[31mabcdef", 3, kEllipsis, "\x1b[31mab" + kReset + kEllipsis},
      {"\x1b[31mabc", 1, kEllipsis, "\x1b[31m" + kReset + kEllipsis},  // budget 0 still copies sequences
      {"\x1b\x1b[31mabcdef", 3, "", "\x1b[31mabc" + kReset},           // the unfinished first ESC is dropped
      {"\x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\ tail", 2, "", "\x1b]8;;http://x\x1b\\li" + kReset},
      {"\x1b]0;a\x1b"
       "b\axyz",
       2, "",
       "\x1b]0;a\x1b"
       "b\axy" +
           kReset},                                 // a command takes an ESC in
      {"\x1b(Babcdef", 3, "", "\x1b(Ba" + kReset},  // ESC alone, then ordinary text
  });
}

TEST(CutToWidth, UnfinishedSequenceAtTheEnd) {
  ScopedModes modes(false, false);
  ExpectCuts({
      {"abc\x1b[31", 5, "", "abc" + kReset},    // not copied; reset since text was copied
      {"abcdef\x1b]0;title", 6, "", "abcdef"},  // no ESC "[" in the text: no reset
      {"\x1b[31mabc\x1b[4", 3, "", "\x1b[31mabc" + kReset},
  });
}

TEST(CutToWidth, WideAmbiguousSuffixFillingTheLimitStandsAlone) {
  const std::string text = "\x1b[31mabc";
  {
    ScopedModes modes(true, false);
    EXPECT_EQ(CutToWidth(text, 2, kEllipsis), kEllipsis);
    EXPECT_EQ(CutToWidth(Utf8(U"\u2026\u2026\u2026"), 4, ""), Utf8(U"\u2026\u2026"));
  }
  {
    ScopedModes modes(true, true);
    EXPECT_EQ(CutToWidth(Utf8(U"\u2500\u2500\u2500"), 2, ""), Utf8(U"\u2500\u2500"));
  }
}

TEST(CutToWidth, TabsTakeTabSpan) {
  ScopedModes modes(false, false);
  ScopedTabSpan tab(4);
  ExpectCuts({
      {"a\tbcdef", 5, "", "a\t"},
      {"a\tbcdef", 4, "", "a"},
  });
}

TEST(CutToWidth, ResultNeverMeasuresMoreThanTheLimit) {
  ScopedModes modes(false, false);
  ScopedTabSpan tab(3);
  const std::vector<std::string> texts = {
      "plain ascii text",     "现汇买入价 USD 712.34", Utf8(U"\U0001F468\u200D\U0001F469 family"),
      "\x1b[31mred\x1b[0m x", "\x1b(B\x1b)0abc",       "a\tb\tc",
      "\xff\xfe bad bytes",   "\x1b]0;t\a中文\x1b[1m", Utf8(U"e\u0301\u2026\u2500\uFF1A"),
  };
  for (const std::string& text : texts) {
    for (long long limit = 0; limit <= 24; ++limit) {
      for (const std::string& suffix : {std::string(), kEllipsis}) {
        const std::string cut = CutToWidth(text, limit, suffix);
        SCOPED_TRACE(::testing::PrintToString(text) + " to " + std::to_string(limit));
        EXPECT_LE(TextColumns(cut), static_cast<std::size_t>(limit));
      }
    }
  }
}

}  // namespace
}  // namespace textwidth
