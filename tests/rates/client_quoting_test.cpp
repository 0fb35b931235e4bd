// The rates client's failure texts quote URLs and reply lines with the same escapes as the rest.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "rates/detail/failure_text.h"
#include "rates/detail/request_url.h"

namespace rates::detail {
namespace {

TEST(RatesQuotingTest, RedirectLocationWithInvisibleCharactersIsEscaped) {
  // A no-break space and a zero-width space look like nothing, or like a plain space, when shown.
  EXPECT_EQ(SendErrorText("POST",
                          "https://bank.example/hop\xc2\xa0"
                          "10\xe2\x80\x8b",
                          "stopped after 10 redirects"),
            "Post \"https://bank.example/hop\\u00a010\\u200b\": stopped after 10 redirects");
  EXPECT_EQ(SendErrorText("POST", "/\xe6\xb1\x87\xe7\x8e\x87\xc2\x85", "stopped after 10 redirects"),
            "Post \"/\xe6\xb1\x87\xe7\x8e\x87\\u0085\": stopped after 10 redirects");
}

TEST(RatesQuotingTest, MalformedReplyLineIsEscaped) {
  EXPECT_EQ(MalformedReplyCause("HTTP/1.1\xc2\xa0"
                                "200\t\xff"),
            "malformed HTTP response \"HTTP/1.1\\u00a0200\\t\\xff\"");
}

TEST(RatesQuotingTest, UnparsableUrlIsEscaped) {
  const auto parsed = ParseRequestUrl("https://\xc2\xa0\x01/");
  const Error* error = FailureOf(parsed);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->text.rfind("parse \"https://\\u00a0\\x01/\": ", 0), 0u) << error->text;
}

}  // namespace
}  // namespace rates::detail
