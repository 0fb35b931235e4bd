#pragma once
// Turns the content of a JSON string, as written in a validated body, into UTF-8 text.
#include <string>
#include <string_view>

namespace reply::detail {

// Replaces `out` with the unescaped text of `raw` (the bytes between the quotes). Escapes are
// decoded, a surrogate pair becomes one character, and an unpaired surrogate and every byte that
// is not part of well-formed UTF-8 become U+FFFD.
void AssignUnescaped(std::string_view raw, std::string& out);

}  // namespace reply::detail
