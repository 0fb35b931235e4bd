// Request URLs and redirect locations: a resolved location is the URL its own text names.
#include "rates/detail/request_url.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace rates::detail {
namespace {

RequestUrl Parsed(std::string_view text) {
  auto parsed = ParseRequestUrl(text);
  if (!parsed.ok()) {
    ADD_FAILURE() << text << ": " << parsed.error().text;
    return {};
  }
  return std::move(parsed).value();
}

// The next request goes to the resolved text, and libcurl parses it afresh: host, Host header and
// scheme must be those of that text, or the name checked in the handshake is not the one connected to.
TEST(ResolveLocation, GivesTheUrlItsTextNames) {
  const RequestUrl base = Parsed("https://127.0.0.1:18502/exchanges/ns/getLatest?x=1");
  const std::string_view locations[] = {
      "/final",
      "../up?q=2",
      "//other.localhost:8443/path",
      "///evil.%xample.localhost/final",  // a '%' of the host comes back escaped in the text
      "https://h%41st.localhost/x",
      "HTTP://Example.COM/",
  };
  for (const std::string_view location : locations) {
    SCOPED_TRACE(location);
    auto resolved = ResolveLocation(base, location);
    if (!resolved.ok()) {
      ADD_FAILURE() << resolved.error().text;
      continue;
    }
    const RequestUrl& url = resolved.value();
    const RequestUrl again = Parsed(url.text);
    EXPECT_EQ(url.text, again.text);
    EXPECT_EQ(url.scheme, again.scheme);
    EXPECT_EQ(url.host, again.host);
    EXPECT_EQ(url.hostHeader, again.hostHeader);
  }
}

// A host no resolver knows is refused when parsed, before any libcurl sees it: one with IDN support
// would refuse it in words of its own, one without would connect and fail the name check.
TEST(ResolveLocation, RefusesHostsWithCharactersNoNameHas) {
  const RequestUrl base = Parsed("https://127.0.0.1:18502/exchanges/ns/getLatest");
  const struct {
    const char* location;
    const char* shown;
  } cases[] = {
      {"https://a\xc2\x9b"
       "2Jb.localhost:1/final",
       "a\\u009b2Jb.localhost"},
      {"https://x\xc2\x85y.localhost/", "x\\u0085y.localhost"},
      {"https://x\xe2\x80\xaey.localhost/", "x\\u202ey.localhost"},
      {"https://x\xe2\x80\xa8y.localhost/", "x\\u2028y.localhost"},
      {"https://x\xffy.localhost/", "x\\xffy.localhost"},
  };
  for (const auto& c : cases) {
    const auto resolved = ResolveLocation(base, c.location);
    ASSERT_FALSE(resolved.ok()) << c.shown;
    const std::string& text = resolved.error().text;
    EXPECT_NE(text.find(c.shown), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(": invalid character in host name")) << text;
  }
  // Letters of any script are a name's own.
  const auto letters = ResolveLocation(base, "https://\xe4\xbe\x8b.localhost/");
  EXPECT_TRUE(letters.ok());
}

}  // namespace
}  // namespace rates::detail
