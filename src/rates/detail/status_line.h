#pragma once
// The status line of an HTTP/1.x reply: its code, or what is wrong with it.
#include <string_view>

#include "rates/detail/failure.h"

namespace rates::detail {

// `line` without its line end. Gives the three-digit status code, or the failure cause:
// "malformed HTTP response \"...\"" (no space at all), "malformed HTTP status code \"...\"" (not three
// digits), "malformed HTTP version \"...\"" (not HTTP/<digit>.<digit>), checked in that order.
CauseOr<int> ParseStatusLine(std::string_view line);

}  // namespace rates::detail
