#include "app/options.h"

#include <array>
#include <optional>

#include "text/quote.h"

namespace app {
namespace {

constexpr std::string_view kAuthorName = "author";

// The accepted spellings of a boolean value; anything else is a parse error.
std::optional<bool> ParseBoolean(std::string_view value) {
  constexpr std::array<std::string_view, 6> kTrue = {"1", "t", "T", "true", "TRUE", "True"};
  constexpr std::array<std::string_view, 6> kFalse = {"0", "f", "F", "false", "FALSE", "False"};
  for (auto text : kTrue) {
    if (value == text) return true;
  }
  for (auto text : kFalse) {
    if (value == text) return false;
  }
  return std::nullopt;
}

}  // namespace

result::Result<Options, OptionError> ParseOptions(std::span<const std::string_view> args) {
  Options parsed;
  for (const std::string_view arg : args) {
    if (arg.size() < 2 || arg[0] != '-') break;  // a lone "-" or the first non-option ends parsing
    if (arg == "--") break;

    std::string_view rest = arg.substr(arg[1] == '-' ? 2 : 1);
    if (rest.empty() || rest[0] == '-' || rest[0] == '=') return OptionError{"bad flag syntax: " + std::string(arg)};

    std::string_view name = rest;
    std::optional<std::string_view> value;
    if (const auto eq = rest.find('=', 1); eq != std::string_view::npos) {
      name = rest.substr(0, eq);
      value = rest.substr(eq + 1);
    }

    if (name != kAuthorName) {
      if (name == "help" || name == "h") return Options{.action = Options::Action::kHelp, .author = false};
      return OptionError{"flag provided but not defined: -" + std::string(name)};
    }
    if (!value) {
      parsed.author = true;  // never takes the next argument as its value
      continue;
    }
    const auto flag = ParseBoolean(*value);
    if (!flag) {
      return OptionError{"invalid boolean value " + text::QuoteText(*value) + " for -" + std::string(name) +
                         ": parse error"};
    }
    parsed.author = *flag;  // a later occurrence overrides an earlier one
  }
  return parsed;
}

std::string HelpText(std::string_view invocationName) {
  // The option has an empty usage text and an off default, so its second line is empty after the tab.
  return "Usage of " + std::string(invocationName) + ":\n  -author\n    \t\n";
}

}  // namespace app
