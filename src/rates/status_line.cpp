#include "rates/detail/status_line.h"

#include "rates/detail/failure_text.h"

namespace rates::detail {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

CauseOr<int> ParseStatusLine(std::string_view line) {
  const auto space = line.find(' ');
  if (space == std::string_view::npos) return Cause{MalformedReplyCause(line)};
  const std::string_view version = line.substr(0, space);
  std::string_view rest = line.substr(space + 1);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  const std::string_view code = rest.substr(0, rest.find(' '));
  if (code.size() != 3 || !IsDigit(code[0]) || !IsDigit(code[1]) || !IsDigit(code[2])) {
    return Cause{MalformedStatusCodeCause(code)};
  }
  // A libcurl refuses every HTTP version but 1.0 and 1.1 here, or takes "HTTP/2" when it was built
  // with HTTP/2; the text is the same either way.
  if (version.starts_with("HTTP/")) {
    if (version != "HTTP/1.0" && version != "HTTP/1.1") return Cause{MalformedStatusLineCause()};
  } else {
    return Cause{MalformedVersionCause(version)};
  }
  return (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
}

}  // namespace rates::detail
