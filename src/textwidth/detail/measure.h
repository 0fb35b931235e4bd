#pragma once
// Measuring pieces of text by the width table; shared by TextColumns and CutToWidth, and open to tests
// and benchmarks.
#include <cstddef>
#include <string>
#include <string_view>

#include "textwidth/detail/width_table.h"
#include "textwidth/textwidth.h"

namespace textwidth::detail {

// Columns of one code point under the given modes (tab counts TabSpan).
inline std::size_t CodePointColumns(char32_t cp, bool wideAmbiguous, bool narrowBoxDrawing) {
  if (cp == U'\t') return static_cast<std::size_t>(TabSpan());
  switch (ClassOfCodePoint(cp)) {
    case WidthClass::kZero: return 0;
    case WidthClass::kOne: return 1;
    case WidthClass::kWide: return 2;
    case WidthClass::kAmbiguous:
      if (narrowBoxDrawing && cp >= 0x2500 && cp <= 0x257F) return 1;
      return wideAmbiguous ? 2 : 1;
  }
  return 1;
}

// TextColumns without the memo: same result, always computed.
std::size_t MeasureUncached(std::string_view text);

// The text without its control sequences (ESC "[" ...) and terminated operating-system commands
// (ESC "]" ... BEL or ESC "\"); everything else, a stray ESC included, stays.
std::string RemoveEscapeSequences(std::string_view text);

// Drops every memoised width (tests; TabSpan changes).
void ClearMemo();

}  // namespace textwidth::detail
