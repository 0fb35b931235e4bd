#pragma once
// A text as one word of a POSIX shell command line, whatever it holds (spaces, quotes, Chinese).
#include <string>
#include <string_view>

namespace testsupport {

inline std::string ShellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace testsupport
