#pragma once
// The one shape of every outcome in the client: the value a step produced, or the failure that ended
// it (the same shape GetLatest returns).
#include <variant>

#include "rates/error.h"

namespace rates::detail {

template <class T>
using Result = std::variant<T, Error>;

// The value of a step that yields nothing but may fail.
struct Done {};

// The failure of `result`, or null. Only for a result that lives on: the pointer points into it.
template <class T>
const Error* FailureOf(const Result<T>& result) {
  return std::get_if<Error>(&result);
}
template <class T>
const Error* FailureOf(const Result<T>&& result) = delete;

}  // namespace rates::detail
