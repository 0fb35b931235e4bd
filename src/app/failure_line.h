#pragma once
// The line that reports a failed fetch: local date and time, the message, "\r\n".
#include <ctime>
#include <string>
#include <string_view>

namespace app {

// `when` is broken-down local time, as localtime_r gives it.
std::string FailureLine(std::string_view errorText, const std::tm& when);

// The failure line for the current local time.
std::string FailureLineNow(std::string_view errorText);

}  // namespace app
