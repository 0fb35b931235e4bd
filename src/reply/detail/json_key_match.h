#pragma once
// Whether a member's key selects a field: equal to the field's key, or equal to it when letter
// case is ignored the Unicode way (simple case folding).
#include <string_view>

namespace reply::detail {

// `key` is the unescaped key (UTF-8, possibly with U+FFFD or stray bytes in it); `fieldKey` is a
// field's JSON key, which is always ASCII letters.
bool KeySelects(std::string_view key, std::string_view fieldKey);

}  // namespace reply::detail
