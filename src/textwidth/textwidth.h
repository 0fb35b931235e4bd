#pragma once
// textwidth: how many terminal columns a text occupies, and cutting a text to a number of columns.
#include <cstddef>
#include <string>
#include <string_view>

namespace textwidth {

// Sets WideAmbiguous and NarrowBoxDrawing from the process environment. Called once at start-up,
// before any text is measured.
void InitModesFromEnvironment();

// East Asian ambiguous-width characters count two columns.
bool WideAmbiguous();
// Box-drawing characters U+2500..U+257F count one column although WideAmbiguous is on.
bool NarrowBoxDrawing();

// The tab span, 1 to 32: the columns a tab counts and the spaces that replace one in a table cell.
// Determined once on first need, then fixed for the run.
int TabSpan();

// Terminal columns occupied by a text (UTF-8; invalid bytes count as U+FFFD).
std::size_t TextColumns(std::string_view text);

// Shortens a text so that its visible part takes at most maxWidth columns, keeping escape sequences
// whole. An empty suffix means none.
std::string CutToWidth(std::string_view text, long long maxWidth, std::string_view suffix = {});

// What a text leaves open at its end, so that bytes written after it would change how it measures
// and shows: an operating-system command (ESC "]" without terminator yet), a control sequence (a
// lone ESC, or ESC "[" followed by nothing but parameter and intermediate bytes), or, once escape
// sequences are taken out, a UTF-8 sequence cut short.
enum class OpenEnd { kNone, kCommand, kControlSequence, kUtf8Sequence };
OpenEnd OpenEndOf(std::string_view text);

}  // namespace textwidth
