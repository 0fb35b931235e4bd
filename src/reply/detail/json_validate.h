#pragma once
// The well-formedness check that runs over a whole reply body before anything of it is stored.
#include <cstddef>
#include <optional>
#include <string_view>

#include "reply/decode.h"

namespace reply::detail {

// Arrays and objects may nest this deep; one more opening bracket is a syntax error.
inline constexpr std::size_t kMaxJsonDepth = 10000;

// Checks that the body is exactly one strict JSON value, optionally surrounded by whitespace, and
// returns the syntax error of the first offending byte (or of a premature end) otherwise.
// Iterative: the nesting depth costs heap, never stack.
std::optional<DecodeError> ValidateJson(std::string_view body);

}  // namespace reply::detail
