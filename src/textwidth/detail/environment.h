#pragma once
// Where the width settings read environment variables from; tests hand in their own lookup.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace textwidth::detail {

// The value of a variable, or nothing when it is not set.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// Reads the process environment.
EnvLookup ProcessEnvironment();

// The value, or the empty text when the variable is missing: no rule here tells the two apart.
std::string ValueOrEmpty(const EnvLookup& env, std::string_view name);

// Lower-cases for comparison with the known names: A-Z, and the two non-ASCII letters whose simple
// lower-case form is ASCII (U+0130 to "i", U+212A KELVIN SIGN to "k"); every other byte is kept.
std::string LowerCased(std::string_view text);

}  // namespace textwidth::detail
