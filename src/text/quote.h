#pragma once
// Quoting a text for a message: in double quotes, with escapes for what would not show plainly.
#include <string>
#include <string_view>

namespace text {

// Backslash before '"' and '\'; \a \b \f \n \r \t \v; other controls and invalid UTF-8 bytes as \xNN;
// other non-printable characters as \uNNNN or \UNNNNNNNN. Printable characters (letters, marks,
// numbers, punctuation and symbols of Unicode 15.1, and the ASCII space) stay as they are.
std::string QuoteText(std::string_view text);

// The same escapes without the surrounding quotes: for text set inside a message of its own.
std::string EscapeText(std::string_view text);

}  // namespace text
