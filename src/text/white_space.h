#pragma once
// The Unicode White_Space property and trimming by it.
#include <string_view>

namespace text {

bool IsWhiteSpace(char32_t cp);

// Strips White_Space at both ends. Invalid UTF-8 is never stripped: it is not White_Space.
std::string_view TrimWhiteSpace(std::string_view text);

}  // namespace text
