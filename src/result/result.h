#pragma once
// result: what a step that may fail gives back, either its value or the error that ended it. The
// client, the decoder and the options all answer in this one shape; the error type is each one's own.
#include <type_traits>
#include <utility>
#include <variant>

namespace result {

// The value of a step that yields nothing but may fail.
struct Done {};

// Either a T or an E (two different types). Ask ok() first: value() of an error, or error() of a
// value, throws std::bad_variant_access.
template <class T, class E>
class [[nodiscard]] Result {
 public:
  Result(const T& value) : state_(std::in_place_index<0>, value) {}
  Result(T&& value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(const E& error) : state_(std::in_place_index<1>, error) {}
  Result(E&& error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }

  const T& value() const& { return std::get<0>(state_); }
  T& value() & { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }

  const E& error() const& { return std::get<1>(state_); }
  E&& error() && { return std::get<1>(std::move(state_)); }

 private:
  static_assert(!std::is_same_v<T, E>, "a value and an error of one type could not be told apart");
  std::variant<T, E> state_;
};

}  // namespace result
