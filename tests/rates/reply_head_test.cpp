// The reply head read line by line, as libcurl hands it over.
#include "rates/detail/reply_head.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace rates::detail {
namespace {

// Feeds the lines; the head must take each of them.
ReplyHead HeadOf(std::initializer_list<std::string_view> lines) {
  ReplyHead head;
  for (const std::string_view line : lines) {
    const auto taken = head.TakeLine(line);
    EXPECT_TRUE(taken.ok()) << line << ": " << (taken.ok() ? "" : taken.error().text);
  }
  return head;
}

// libcurl splits a head at line feeds only, so a bare CR reaches a header line. HTTP reads it as a
// space: it stays out of the values that are compared and parsed.
TEST(ReplyHead, BareCarriageReturnInAHeaderLineIsASpace) {
  const ReplyHead head = HeadOf(
      {"HTTP/1.1 302 Found\r\n", "Location: /a\rb\r\n", "Content-Encoding:\rgzip\r\n", "X-Note: one\r\r\n", "\r\n"});
  ASSERT_TRUE(head.complete());
  ASSERT_NE(head.Find("Location"), nullptr);
  EXPECT_EQ(*head.Find("Location"), "/a b");
  ASSERT_NE(head.Find("Content-Encoding"), nullptr);
  EXPECT_EQ(*head.Find("Content-Encoding"), "gzip");
  ASSERT_NE(head.Find("X-Note"), nullptr);
  EXPECT_EQ(*head.Find("X-Note"), "one");
}

// A reply that is not HTTP has started with its first bytes, even when its first line is empty.
TEST(ReplyHead, UnframedBytesStartTheReply) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"\r\n<html>", "malformed HTTP response \"\""},
      {"\n", "malformed HTTP response \"\""},
      {"<html>\r\n", "malformed HTTP response \"<html>\""},
  };
  for (const auto& [bytes, failure] : cases) {
    SCOPED_TRACE(bytes);
    ReplyHead head;
    const auto taken = head.TakeUnframedBytes(bytes);
    ASSERT_FALSE(taken.ok());
    EXPECT_EQ(taken.error().text, failure);
    EXPECT_TRUE(head.started());
  }
}

}  // namespace
}  // namespace rates::detail
