#pragma once
// Parsing the command line: the one boolean option "author", and the names h and help.
#include <span>
#include <string>
#include <string_view>

namespace app {

struct ParsedOptions {
  enum class Outcome { kRun, kHelp, kError };
  Outcome outcome = Outcome::kRun;
  bool authorFlag = false;
  std::string errorMessage;  // set with kError, without a line feed
};

// Examines the arguments after the invocation name, left to right, stopping at the first
// non-option or after "--"; whatever follows is ignored.
ParsedOptions ParseOptions(std::span<const std::string_view> args);

// The help text's three lines, each ending in "\n".
std::string HelpText(std::string_view invocationName);

}  // namespace app
