// The reply head taken line by line: what each line means, and what makes one unusable.
#include "rates/detail/reply_head.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace rates::detail {
namespace {

// Takes the lines until the head is complete or one fails; gives the failure, or "" for none.
std::string Take(ReplyHead& head, std::initializer_list<std::string_view> lines) {
  for (const std::string_view line : lines) {
    const auto taken = head.TakeLine(line);
    if (!taken.ok()) return taken.error().text;
  }
  return "";
}

// A bare CR in a line reads as a space: it stays out of the values that are compared and parsed.
TEST(ReplyHead, BareCarriageReturnInALineIsASpace) {
  ReplyHead head;
  ASSERT_EQ(
      Take(head, {"HTTP/1.1 302\rFound\r", "Location: /a\rb\r", "Content-Encoding:\rgzip", "X-Note: one\r\r", ""}), "");
  ASSERT_TRUE(head.complete());
  EXPECT_EQ(head.status(), 302);
  const ReplyHead::Fields fields = {{"Location", "/a b"}, {"Content-Encoding", "gzip"}, {"X-Note", "one"}};
  EXPECT_EQ(head.fields(), fields);
}

// A folded line continues the value before it with one space; the joined value is trimmed as any
// other, also when its first line was empty or the continuation is.
TEST(ReplyHead, FoldedLinesJoinTheValueBefore) {
  ReplyHead head;
  ASSERT_EQ(Take(head, {"HTTP/1.1 200 OK", "Location:", " \t/final ", "X-A: a", "\tb", " ", "  c", ""}), "");
  const ReplyHead::Fields fields = {{"Location", "/final"}, {"X-A", "a b c"}};
  EXPECT_EQ(head.fields(), fields);
}

// Only the final head's fields are kept; interim heads are skipped, and 101 is final.
TEST(ReplyHead, InterimHeadsAreSkipped) {
  ReplyHead head;
  ASSERT_EQ(Take(head, {"HTTP/1.1 103 Early Hints", "Link: </a>", ""}), "");
  EXPECT_FALSE(head.complete());
  EXPECT_TRUE(head.expectsStatusLine());
  ASSERT_EQ(Take(head, {"HTTP/1.1 101 Switching Protocols", "Upgrade: x", ""}), "");
  EXPECT_TRUE(head.complete());
  EXPECT_EQ(head.status(), 101);
  EXPECT_EQ(head.Find("Link"), nullptr);
  ASSERT_NE(head.Find("Upgrade"), nullptr);
}

TEST(ReplyHead, UnusableHeaderLines) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"No colon here", "malformed HTTP header line"},
      {": no name", "malformed HTTP header line"},
      {std::string_view("X-A: a\0b", 8), "malformed HTTP header line"},
      {"Content-Length: 1 0", "malformed Content-Length \"1 0\""},
  };
  for (const auto& [line, failure] : cases) {
    ReplyHead head;
    EXPECT_EQ(Take(head, {"HTTP/1.1 200 OK", "Content-Length: 10", line, ""}), failure) << line;
  }
  ReplyHead folded;  // with nothing before it to continue
  EXPECT_EQ(Take(folded, {"HTTP/1.1 200 OK", " X-Folded: a", ""}), "malformed HTTP header line");
}

}  // namespace
}  // namespace rates::detail
