#pragma once
// The status line of an HTTP/1.x reply: its code, or what is wrong with it.
#include <string_view>

#include "rates/detail/failure.h"

namespace rates::detail {

// `line` without its line end. Gives the three-digit status code, or the failure cause. A line that
// starts with "HTTP/" is a status line: it must read HTTP/1.0 or HTTP/1.1, spaces, three digits, then
// the end or a space; anything else is "malformed HTTP status line". Any other line is no HTTP reply,
// and the words say what it lacks first: "malformed HTTP response \"...\"" (no space at all),
// "malformed HTTP status code \"...\"" (not three digits), "malformed HTTP version \"...\"".
CauseOr<int> ParseStatusLine(std::string_view line);

}  // namespace rates::detail
