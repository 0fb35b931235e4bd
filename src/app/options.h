#pragma once
// Parsing the command line: the one boolean option "author", and the names h and help.
#include <span>
#include <string>
#include <string_view>

#include "result/result.h"

namespace app {

// What the command line asks for.
struct Options {
  enum class Action { kRun, kHelp };
  Action action = Action::kRun;
  bool author = false;  // run: show the author screen instead of fetching
};

// Why the command line is refused, without a line feed.
struct OptionError {
  std::string text;
};

// Examines the arguments after the invocation name, left to right, stopping at the first
// non-option or after "--"; whatever follows is ignored.
result::Result<Options, OptionError> ParseOptions(std::span<const std::string_view> args);

// The help text's three lines, each ending in "\n".
std::string HelpText(std::string_view invocationName);

}  // namespace app
