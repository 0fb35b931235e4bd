// Status lines: the code, or the words for what is wrong with the line.
#include "rates/detail/status_line.h"

#include <gtest/gtest.h>

#include <string>

namespace rates::detail {
namespace {

TEST(StatusLine, ReadsTheCodeOrSaysWhatIsWrong) {
  const struct {
    const char* line;
    const char* outcome;  // the code, or the failure text
  } cases[] = {
      {"HTTP/1.1 200 OK", "200"},
      {"HTTP/1.0 302", "302"},
      // Every other version is refused whole.
      {"HTTP/2 200", "malformed HTTP status line"},
      {"HTTP/1.2 200 OK", "malformed HTTP status line"},
      {"HTTP/3 200", "malformed HTTP status line"},
      {"ICY 200 OK", "malformed HTTP version \"ICY\""},
      {"HTTP/1.1 2x0 OK", "malformed HTTP status line"},
      {"HTTP/1.1 2000 OK", "malformed HTTP status line"},
      {"HTTP/1.1", "malformed HTTP status line"},
      {"HTTP/1.1 ", "malformed HTTP status line"},
      {"HTTP/1.1   204", "204"},
      {"HTTP/1.1 200\tOK", "malformed HTTP status line"},
      // A line that is no status line says what it lacks first.
      {"garbage", "malformed HTTP response \"garbage\""},
      {"FOO BAR", "malformed HTTP status code \"BAR\""},
      {" HTTP/1.1 200 OK", "malformed HTTP status code \"HTTP/1.1\""},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseStatusLine(c.line);
    EXPECT_EQ(parsed.ok() ? std::to_string(parsed.value()) : parsed.error().text, c.outcome) << c.line;
  }
}

}  // namespace
}  // namespace rates::detail
