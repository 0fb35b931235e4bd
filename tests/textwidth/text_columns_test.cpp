// Measuring whole texts: sums, controls, invalid UTF-8, escape sequences, the memo.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "textwidth/detail/measure.h"
#include "textwidth/textwidth.h"
#include "textwidth_test_support.h"

namespace textwidth {
namespace {

using namespace std::string_literals;
using test_support::ScopedModes;
using test_support::ScopedTabSpan;
using test_support::Utf8;

struct TextCase {
  std::string text;
  std::size_t columns;
};

// Every case is checked through TextColumns (twice: texts of 32 bytes or more are answered from the memo
// the second time) and through the uncached measure.
void ExpectColumns(const std::vector<TextCase>& cases) {
  for (const TextCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(TextColumns(c.text), c.columns);
    EXPECT_EQ(TextColumns(c.text), c.columns);
    EXPECT_EQ(detail::MeasureUncached(c.text), c.columns);
  }
}

TEST(TextColumns, AddsCodePointsWithoutGrouping) {
  ScopedModes modes(false, false);
  ExpectColumns({
      {"", 0},
      {Utf8(U"e\u0301"), 1},
      {Utf8(U"\u2764\uFE0F"), 1},
      {Utf8(U"\U0001F44D\U0001F3FD"), 4},
      {Utf8(U"\U0001F1E8\U0001F1F3"), 4},
      {Utf8(U"\U0001F468\u200D\U0001F469\u200D\U0001F467"), 6},
      {"币种", 4},
      {"现汇买入价", 10},
      {"发布时间", 8},
      {"USD 712.34", 10},
      {Utf8(U"a\u2026b"), 3},
      {std::string(40, 'x') + '\x01', 40},
      {"现汇买入价 USD 712.34 \xF0\x9F\x98\x80 现汇卖出价 USD 715.20", 46},
  });
}

// An empty view may have no data at all (a default-made view, an empty cell of a table row); it is
// measured without touching its data (the sanitizer build reports a null pointer handed on).
TEST(TextColumns, EmptyViewWithoutDataTakesNoColumns) {
  EXPECT_EQ(TextColumns(std::string_view{}), 0u);
  EXPECT_EQ(detail::MeasureUncached(std::string_view{}), 0u);
}

TEST(TextColumns, LoneAsciiByteTakesOneColumnButControlsInsideTextTakeNone) {
  ScopedModes modes(false, false);
  ScopedTabSpan tab(4);
  ExpectColumns({
      {"\n", 1},
      {"\x1b", 1},
      {"\a", 1},
      {"\x7f", 1},
      {"\0"s, 1},
      {"a", 1},
      {"\n\n", 0},
      {"a\n", 1},
      {"a\nb", 2},
      {"a\x7f", 1},
      {"\r\n", 0},
      {"\t", 4},
      {"a\tb", 6},
      {"\t\t", 8},
  });
}

TEST(TextColumns, CountsOneColumnPerInvalidByte) {
  ScopedModes modes(false, false);
  ExpectColumns({
      {"\xff", 1},
      {"a\xff", 2},
      {"\xe4\xb8", 2},          // truncated ideograph
      {"\xe4\xb8\xad\xe4", 3},  // ideograph, then a stray lead byte
      {"\xc0\xaf", 2},          // overlong slash
      {"\xed\xa0\x80", 3},      // encoded surrogate
      {"\xf4\x90\x80\x80", 4},  // above U+10FFFF
      {"\x80\x80", 2},          // continuation bytes alone
      {"\xf0\x9f\x98\x80", 2},  // the same lead byte in a valid emoji
  });
}

TEST(TextColumns, AsciiRunsWithAControlOrHighByteAnywhere) {
  // Long enough for the memo; the odd byte sits at every position in turn.
  ScopedModes modes(false, false);
  const std::string base = "abcdefghijklmnopqrstuvwxyz012345";
  for (std::size_t i = 0; i < base.size(); ++i) {
    for (const std::string& odd : {"\x01"s, "\x1f"s, "\x7f"s, "\0"s, "\xc3\xa9"s, "\xe4\xb8\xad"s, "\xff"s}) {
      std::string text = base;
      text.replace(i, 1, odd);
      const std::size_t oddColumns = odd == "\xe4\xb8\xad" ? 2 : (odd == "\xc3\xa9" || odd == "\xff") ? 1 : 0;
      SCOPED_TRACE(::testing::PrintToString(text));
      EXPECT_EQ(TextColumns(text), base.size() - 1 + oddColumns);
    }
  }
}

TEST(TextColumns, RemovesRecognisedEscapeSequencesOnly) {
  ScopedModes modes(false, false);
  ExpectColumns({
      {"\x1b[31mred\x1b[0m", 3},
      {"\x1b]0;title\ax", 1},
      {"\x1b(Bx", 3},                                   // not recognised: only ESC counts 0
      {"\x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\", 4},  // commands ended by ESC "\"
      {"\x1b]0;a\x1b"
       "b\ax",
       1},                   // a command may hold an ESC
      {"\x1b]0;abc", 6},     // no terminator: not removed
      {"\x1b]0;a\nb\a", 5},  // line feed before the terminator
      {"x\x1b[1 qy", 2},     // intermediate byte
      {"x\x1b[?25hy", 2},
      {"\x1b[31", 3},        // no final byte
      {"\x1b[3\x1b[0m", 2},  // first one broken by the second ESC
      {"a\x1b", 1},
      {"\x1b[31m", 0},
      {"\x1b\x1b[31m", 0},
  });
}

TEST(TextColumns, UnterminatedCommandsStayLinear) {
  // Many command openers without terminators must not make measuring quadratic (or hang).
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "\x1b]";
  EXPECT_EQ(detail::MeasureUncached(text), 100000u);
  text += "\n\x1b]x\a!";
  EXPECT_EQ(detail::MeasureUncached(text), 100001u);
}

TEST(TextColumns, MemoKeepsResultsApartByMode) {
  const std::string text = Utf8(U"\u2026\u2500") + std::string(40, '.');  // long enough to be memoised
  for (int round = 0; round < 2; ++round) {
    {
      ScopedModes modes(false, false);
      EXPECT_EQ(TextColumns(text), 42u);
    }
    {
      ScopedModes modes(true, false);
      EXPECT_EQ(TextColumns(text), 44u);
    }
    {
      ScopedModes modes(true, true);
      EXPECT_EQ(TextColumns(text), 43u);
    }
  }
}

TEST(TextColumns, ManyThreadsAgreeWithTheUncachedMeasure) {
  ScopedModes modes(true, false);
  ScopedTabSpan tab(8);
  std::vector<std::string> texts;
  for (int i = 0; i < 300; ++i) {
    // Short and long texts, so that both the direct and the memoised answers are exercised.
    texts.push_back("行" + std::to_string(i) + Utf8(U"\u2026\t\U0001F600") + std::string(i % 50, 'x'));
  }
  std::vector<std::size_t> expected;
  for (const std::string& text : texts) expected.push_back(detail::MeasureUncached(text));

  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
          if (TextColumns(texts[i]) != expected[i]) ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int count : mismatches) EXPECT_EQ(count, 0);
}

// What a text leaves open at its end is what the bytes after it would complete.
TEST(OpenEnd, NamesWhatTheNextBytesWouldComplete) {
  const std::pair<std::string_view, OpenEnd> cases[] = {
      {"", OpenEnd::kNone},
      {"abc", OpenEnd::kNone},
      {"a\x1b[31mb\x1b[0m", OpenEnd::kNone},
      {"\x1b]0;title\x07x", OpenEnd::kNone},
      {"\x1b]0;title", OpenEnd::kCommand},
      {"\x1b]0;a\x1b", OpenEnd::kCommand},
      {"x\x1b", OpenEnd::kControlSequence},
      {"x\x1b[31;", OpenEnd::kControlSequence},
      {"x\x1b[ ", OpenEnd::kControlSequence},
      {"x\xe4\xb8", OpenEnd::kUtf8Sequence},
      {"x\xe4\x1b[0m", OpenEnd::kUtf8Sequence},  // the measure brings the bytes around the sequence together
      {"x\xe4\xb8\xad", OpenEnd::kNone},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(OpenEndOf(text), expected) << ::testing::PrintToString(text);
}

}  // namespace
}  // namespace textwidth
