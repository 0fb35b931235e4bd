// Widths of single code points under each combination of the width modes.
#include <gtest/gtest.h>

#include "textwidth/textwidth.h"
#include "textwidth_test_support.h"

namespace textwidth {
namespace {

using test_support::ScopedModes;
using test_support::Utf8;

struct CodePointCase {
  char32_t cp;
  std::size_t narrow;         // WideAmbiguous off
  std::size_t wide;           // WideAmbiguous on, NarrowBoxDrawing off
  std::size_t wideNarrowBox;  // both on
};

// clang-format off
constexpr CodePointCase kCases[] = {
    {0x4E2D, 2, 2, 2},    // CJK ideograph
    {0xFF1A, 2, 2, 2},    // fullwidth colon
    {0x2500, 1, 2, 1},    // box drawing, ambiguous
    {0x2550, 1, 2, 1},    // box drawing, ambiguous
    {0x257F, 1, 1, 1},    // box drawing, neutral
    {0x2580, 1, 2, 2},    // block element just past box drawing: ambiguous, not narrowed
    {0x2026, 1, 2, 2},    // horizontal ellipsis
    {0x00B7, 1, 2, 2},    // middle dot
    {0x00E9, 1, 2, 2},    // Latin letter that is ambiguous
    {0x0410, 1, 2, 2},    // Cyrillic letter that is ambiguous
    {0x05D0, 1, 1, 1},    // neutral letter
    {0x1F600, 2, 2, 2},   // emoji
    {0x0301, 0, 0, 0},    // combining acute
    {0x200D, 0, 0, 0},    // zero width joiner
    {0x00AD, 0, 0, 0},    // soft hyphen: ambiguous, but a format character
    {0x0300, 0, 0, 0},    // combining marks: ambiguous, but marks
    {0x036F, 0, 0, 0},
    {0xFE00, 0, 0, 0},    // variation selectors
    {0xFE0F, 0, 0, 0},
    {0xE0100, 0, 0, 0},
    {0xE01EF, 0, 0, 0},
    {0x302A, 0, 0, 0},    // marks inside wide ranges
    {0x302D, 0, 0, 0},
    {0x3099, 0, 0, 0},
    {0x309A, 0, 0, 0},
    {0x16FE4, 0, 0, 0},
    {0x3000, 2, 2, 2},    // ideographic space
    {0xFF01, 2, 2, 2},    // fullwidth forms
    {0xFF60, 2, 2, 2},
    {0xFF61, 1, 1, 1},    // halfwidth forms
    {0xE000, 1, 2, 2},    // private use: ambiguous
    {0xF0000, 1, 2, 2},
    {0x10FFFD, 1, 2, 2},
    {0x1171E, 0, 0, 0},   // nonspacing in 15.1 (a spacing mark later)
    {0x10EFC, 1, 1, 1},   // nonspacing mark first assigned after 15.1: not zero
    {0x1FAE9, 2, 2, 2},   // emoji assigned after 15.1: wide by 17.0
    {0xFFFD, 1, 1, 1},    // replacement character: ambiguous, yet narrow
    {0x2028, 0, 0, 0},    // line and paragraph separators
    {0x2029, 0, 0, 0},
    {0xFFFE, 0, 0, 0},    // noncharacters
    {0xFFFF, 0, 0, 0},
    {0x1F1E6, 2, 2, 2},   // regional indicators
    {0x1F1FF, 2, 2, 2},
    {0x0085, 0, 0, 0},    // C1 controls
    {0x009F, 0, 0, 0},
    {0x0378, 1, 1, 1},    // unassigned, no wide default
    {0x1F02C, 1, 1, 1},
    {0x3FFFE, 1, 1, 1},   // noncharacter outside the wide default
    {0xFADA, 2, 2, 2},    // unassigned, wide default
    {0x2A6E0, 2, 2, 2},
    {0x2FFFD, 2, 2, 2},
    {0x3FFFD, 2, 2, 2},
};
// clang-format on

TEST(CodePointWidths, FollowTheTableInEveryMode) {
  for (const CodePointCase& c : kCases) {
    const std::string text = Utf8(std::u32string(1, c.cp));
    SCOPED_TRACE(::testing::Message() << "U+" << std::hex << std::uppercase << static_cast<unsigned>(c.cp));
    {
      ScopedModes modes(false, false);
      EXPECT_EQ(TextColumns(text), c.narrow);
    }
    {
      ScopedModes modes(true, false);
      EXPECT_EQ(TextColumns(text), c.wide);
    }
    {
      ScopedModes modes(true, true);
      EXPECT_EQ(TextColumns(text), c.wideNarrowBox);
    }
  }
}

}  // namespace
}  // namespace textwidth
