// Status lines: the words for one that cannot be used are the same whichever libcurl read it.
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
      // A libcurl without HTTP/2 refuses these lines itself; one with it hands "HTTP/2" on.
      {"HTTP/2 200", "malformed HTTP status line"},
      {"HTTP/1.2 200 OK", "malformed HTTP status line"},
      {"HTTP/3 200", "malformed HTTP status line"},
      {"ICY 200 OK", "malformed HTTP version \"ICY\""},
      {"HTTP/1.1 2x0 OK", "malformed HTTP status code \"2x0\""},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseStatusLine(c.line);
    EXPECT_EQ(parsed.ok() ? std::to_string(parsed.value()) : parsed.error().text, c.outcome) << c.line;
  }
}

}  // namespace
}  // namespace rates::detail
