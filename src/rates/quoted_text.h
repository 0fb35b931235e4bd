#pragma once
// A text in double quotes with escapes, as failure messages show URLs and reply lines.
#include <string>
#include <string_view>

namespace rates::detail {

// Printable characters stay; quote and backslash get a backslash; control characters become \n, \t,
// \xHH and the like; bytes that are not UTF-8 become \xHH.
std::string Quoted(std::string_view text);

}  // namespace rates::detail
