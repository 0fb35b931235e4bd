#pragma once
// The well-formedness check that runs over a whole reply body before anything of it is stored.
#include <cstddef>
#include <string_view>

#include "reply/decode_error.h"
#include "result/result.h"

namespace reply::detail {

// Arrays and objects may nest this deep; one more opening bracket is a syntax error.
inline constexpr std::size_t kMaxJsonDepth = 10000;

// Checks that the body is exactly one strict JSON value, optionally surrounded by whitespace; the
// failure is the syntax error of the first offending byte (or of a premature end).
// Iterative: the nesting depth costs heap, never stack.
result::Result<result::Done, DecodeError> ValidateJson(std::string_view body);

}  // namespace reply::detail
