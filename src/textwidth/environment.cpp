/*
 * Gives environment lookups as a function, so detection can read the real environment or fixed
 * values, and lowercases text for comparison.
 */
#include "textwidth/detail/environment.h"

#include <cstdlib>

#include "text/ascii.h"

namespace textwidth::detail {

EnvLookup ProcessEnvironment() {
  return [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

std::string ValueOrEmpty(const EnvLookup& env, std::string_view name) { return env(name).value_or(std::string()); }

std::string LowerCased(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Two multi-byte sequences fold to a single ASCII letter and their extra bytes are skipped;
    // every other byte goes alone through AsciiLower.
    if (text.substr(i, 2) == "\xC4\xB0") {
      out += 'i';
      i += 1;
    } else if (text.substr(i, 3) == "\xE2\x84\xAA") {
      out += 'k';
      i += 2;
    } else {
      out += text::AsciiLower(text[i]);
    }
  }
  return out;
}

}  // namespace textwidth::detail
