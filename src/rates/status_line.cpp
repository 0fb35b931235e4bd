#include "rates/detail/status_line.h"

#include "rates/detail/failure_text.h"

namespace rates::detail {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsCode(std::string_view code) {
  return code.size() == 3 && IsDigit(code[0]) && IsDigit(code[1]) && IsDigit(code[2]);
}

// The code after the version and its spaces: up to the next space.
std::string_view CodeOf(std::string_view afterVersion) {
  while (!afterVersion.empty() && afterVersion.front() == ' ') afterVersion.remove_prefix(1);
  return afterVersion.substr(0, afterVersion.find(' '));
}

}  // namespace

CauseOr<int> ParseStatusLine(std::string_view line) {
  const auto space = line.find(' ');
  if (line.starts_with("HTTP/")) {
    // Every other version is refused whole; so is a line that names no code. Its words are not shown.
    const std::string_view version = line.substr(0, space);
    if (space == std::string_view::npos || (version != "HTTP/1.0" && version != "HTTP/1.1")) {
      return MalformedStatusLineCause();
    }
    const std::string_view code = CodeOf(line.substr(space + 1));
    if (!IsCode(code) || line.find('\0') != std::string_view::npos) return MalformedStatusLineCause();
    return (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
  }
  if (space == std::string_view::npos) return MalformedReplyCause(line);
  const std::string_view code = CodeOf(line.substr(space + 1));
  if (!IsCode(code)) return MalformedStatusCodeCause(code);
  return MalformedVersionCause(line.substr(0, space));
}

}  // namespace rates::detail
