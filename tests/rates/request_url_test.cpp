// Request URLs and redirect locations: read as RFC 3986 reads URI references, resolved as it resolves
// them, and turned into what the connection needs (the name to look up, the name to check, the Host
// header, the port and the request target).
#include "rates/detail/request_url.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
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

// The URL `location` gives from `base`, or the failure text prefixed with "! ".
std::string Resolved(const RequestUrl& base, std::string_view location) {
  auto resolved = ResolveLocation(base, location);
  return resolved.ok() ? resolved.value().text : "! " + resolved.error().text;
}

// RFC 3986 section 5.4, every example, against its base. Where our result differs from the RFC's
// text it is for one of two reasons: a URL with no authority has no host to connect to (the RFC's
// "g:h" and the strict reading of "http:g"), and an empty path is requested as "/" ("//g").
TEST(ResolveLocation, GivesRfc3986Examples) {
  const RequestUrl base = Parsed("http://a/b/c/d;p?q");
  const struct {
    std::string_view reference;
    std::string_view expected;
  } cases[] = {
      // Normal examples (5.4.1).
      {"g:h", "! failed to parse Location header \"g:h\": missing host name"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g/"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../", "http://a/"},
      {"../../g", "http://a/g"},
      // Abnormal examples (5.4.2).
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"g#s/./x", "http://a/b/c/g#s/./x"},
      {"g#s/../x", "http://a/b/c/g#s/../x"},
      {"http:g", "! failed to parse Location header \"http:g\": missing host name"},
  };
  for (const auto& c : cases) EXPECT_EQ(Resolved(base, c.reference), c.expected) << "reference " << c.reference;
}

// What the connection is given for a URL: the name to look up, the name the certificate must hold
// (and the handshake names), the Host header, the port, the request target.
TEST(ParseRequestUrl, GivesEveryFormOfTheHost) {
  const struct {
    std::string_view url;
    std::string_view text, scheme, host, serverName, hostHeader, port, target;
  } cases[] = {
      {"https://papi.bank.example/exchanges/ns/getLatest", "https://papi.bank.example/exchanges/ns/getLatest", "https",
       "papi.bank.example", "papi.bank.example", "papi.bank.example", "443", "/exchanges/ns/getLatest"},
      // A trailing dot is looked up as given and checked without.
      {"https://rates.test.:8443/final", "https://rates.test.:8443/final", "https", "rates.test.", "rates.test",
       "rates.test.:8443", "8443", "/final"},
      {"HTTP://Example.COM", "http://Example.COM/", "http", "Example.COM", "Example.COM", "Example.COM", "80", "/"},
      {"http://[::1]:8080/a?b", "http://[::1]:8080/a?b", "http", "::1", "::1", "[::1]:8080", "8080", "/a?b"},
      {"https://[2001:DB8::7]/", "https://[2001:DB8::7]/", "https", "2001:DB8::7", "2001:DB8::7", "[2001:DB8::7]",
       "443", "/"},
      {"https://[::ffff:127.0.0.1]:1/", "https://[::ffff:127.0.0.1]:1/", "https", "::ffff:127.0.0.1",
       "::ffff:127.0.0.1", "[::ffff:127.0.0.1]:1", "1", "/"},
      // A name may start with '-': it is no option of anything.
      {"https://-rates.localhost/x", "https://-rates.localhost/x", "https", "-rates.localhost", "-rates.localhost",
       "-rates.localhost", "443", "/x"},
      // Escapes in a host stand for the bytes they name.
      {"https://h%41st.localhost/x", "https://h%41st.localhost/x", "https", "hAst.localhost", "hAst.localhost",
       "hAst.localhost", "443", "/x"},
      // Userinfo is shown, never sent.
      {"https://user:secret@localhost:8443/p", "https://user:secret@localhost:8443/p", "https", "localhost",
       "localhost", "localhost:8443", "8443", "/p"},
      // An empty port is none; a port is a number.
      {"https://host:/p", "https://host/p", "https", "host", "host", "host", "443", "/p"},
      {"https://host:00443/", "https://host:443/", "https", "host", "host", "host:443", "443", "/"},
      {"https://host:65535/", "https://host:65535/", "https", "host", "host", "host:65535", "65535", "/"},
      // Other schemes parse (the client refuses them when it sends); only ours have a default port.
      {"ftp://127.0.0.1/rates", "ftp://127.0.0.1/rates", "ftp", "127.0.0.1", "127.0.0.1", "127.0.0.1", "", "/rates"},
      // The fragment is never sent; an empty query is sent as it stands.
      {"https://host/a?#top", "https://host/a?#top", "https", "host", "host", "host", "443", "/a?"},
      {"https://host/a/./b/../c/.", "https://host/a/c/", "https", "host", "host", "host", "443", "/a/c/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const RequestUrl url = Parsed(c.url);
    EXPECT_EQ(url.text, c.text);
    EXPECT_EQ(url.scheme, c.scheme);
    EXPECT_EQ(url.host, c.host);
    EXPECT_EQ(url.serverName, c.serverName);
    EXPECT_EQ(url.hostHeader, c.hostHeader);
    EXPECT_EQ(url.port, c.port);
    EXPECT_EQ(url.target, c.target);
  }
}

// Bytes a server would choke on are percent-encoded, as a browser sends them; the request line never
// gets a space, CR, LF or NUL. Escapes already there stay, and a '%' that starts none is encoded.
TEST(ParseRequestUrl, EncodesWhatMayNotStandInARequestTarget) {
  const struct {
    std::string_view url;
    std::string_view target;
    std::string_view fragment;
  } cases[] = {
      {"https://h/a b\t\r\n\x7f?q=1 2\x01", "/a%20b%09%0D%0A%7F?q=1%202%01", ""},
      {std::string_view("https://h/nul\0/x?\0", 18), "/nul%00/x?%00", ""},
      {"https://h/\xc3\xbc?\xe6\xb1\x87", "/%C3%BC?%E6%B1%87", ""},
      {"https://h/\"<>\\^`{|}[]?\"<>\\^`{|}[]", "/%22%3C%3E%5C%5E%60%7B%7C%7D%5B%5D?%22%3C%3E%5C%5E%60%7B%7C%7D%5B%5D",
       ""},
      {"https://h/100%/%41%4?%zz%", "/100%25/%41%254?%25zz%25", ""},
      {"https://h/:@!$&'()*+,;=-._~?/?:@", "/:@!$&'()*+,;=-._~?/?:@", ""},
      {"https://h/p#a b?#", "/p", "#a%20b?%23"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const RequestUrl url = Parsed(c.url);
    EXPECT_EQ(url.target, c.target);
    EXPECT_EQ(url.text, "https://h" + std::string(c.target) + std::string(c.fragment));
    EXPECT_EQ(Parsed(url.text).text, url.text);  // encoding twice changes nothing
  }
}

TEST(ParseRequestUrl, SaysWhatIsWrong) {
  const struct {
    std::string_view url;
    std::string_view cause;
  } cases[] = {
      {"/exchanges/ns/getLatest", "missing protocol scheme"},
      {"://host/", "missing protocol scheme"},
      {"1https://host/", "invalid protocol scheme"},
      {"ht tps://host/", "invalid protocol scheme"},
      {"https:///x", "missing host name"},
      {"https://user@/x", "missing host name"},
      {"https://:443/x", "missing host name"},
      {"https:host/x", "missing host name"},
      {"mailto:a@b", "missing host name"},
      {"https://[::1/", "invalid IPv6 host"},
      {"https://[::1::2]/", "invalid IPv6 host"},
      {"https://[127.0.0.1]/", "invalid IPv6 host"},
      {"https://[fe80::1%25eth0]/", "invalid IPv6 host"},
      {"https://[v1.x]/", "invalid IPv6 host"},
      {"https://[]/", "invalid IPv6 host"},
      {"https://[::1]x/", "invalid port after host"},
      {"https://host:65536/", "invalid port after host"},
      {"https://host:99999999999999999999/", "invalid port after host"},
      {"https://host:0/", "invalid port after host"},
      {"https://host:8o/", "invalid port after host"},
      {"https://host:-1/", "invalid port after host"},
      {"https://host:+1/", "invalid port after host"},
      {"https://a:b:c/", "invalid port after host"},
      {"https://bad host/", "invalid character in host name"},
      {"https://a!b/", "invalid character in host name"},
      {"https://a]b/", "invalid character in host name"},
      {"https://a..b/", "invalid character in host name"},
      {"https://.host/", "invalid character in host name"},
      {"https://./", "invalid character in host name"},
      {"https://host../", "invalid character in host name"},
      {"https://ho%2Fst/", "invalid character in host name"},
      {"https://ho%00st/", "invalid character in host name"},
      {"https://ho%20st/", "invalid character in host name"},
      {"https://ho%zzst/", "invalid URL escape"},
      {"https://host%4/", "invalid URL escape"},
      {"https://us er@host/", "invalid userinfo"},
      {"https://a@b@host/", "invalid userinfo"},
      {"https://user:p%zz@host/", "invalid userinfo"},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseRequestUrl(c.url);
    if (parsed.ok()) {
      ADD_FAILURE() << c.url << " parsed as " << parsed.value().text;
      continue;
    }
    EXPECT_EQ(parsed.error().text, c.cause) << c.url;
  }
}

// Cases a redirect brings that the RFC's table does not: the request keeps its path for a fragment,
// its host for everything but a network-path reference, and no userinfo ever reaches the wire.
TEST(ResolveLocation, FollowsTheReferenceAndNothingElse) {
  const RequestUrl base = Parsed("https://127.0.0.1:18502/exchanges/ns/getLatest?x=1");
  const struct {
    std::string_view location;
    std::string_view text, hostHeader, target;
  } cases[] = {
      {"#top", "https://127.0.0.1:18502/exchanges/ns/getLatest?x=1#top", "127.0.0.1:18502",
       "/exchanges/ns/getLatest?x=1"},
      {"?y=2", "https://127.0.0.1:18502/exchanges/ns/getLatest?y=2", "127.0.0.1:18502", "/exchanges/ns/getLatest?y=2"},
      {"../up?q=2", "https://127.0.0.1:18502/exchanges/up?q=2", "127.0.0.1:18502", "/exchanges/up?q=2"},
      {"//other.localhost:8443/path", "https://other.localhost:8443/path", "other.localhost:8443", "/path"},
      {"https://user:secret@localhost:8443/final", "https://user:secret@localhost:8443/final", "localhost:8443",
       "/final"},
      // A backslash is no slash: this stays on the host it came from.
      {"/\\evil.example/", "https://127.0.0.1:18502/%5Cevil.example/", "127.0.0.1:18502", "/%5Cevil.example/"},
      {"HTTP://Example.COM/", "http://Example.COM/", "Example.COM", "/"},
      {"https://-x.localhost/", "https://-x.localhost/", "-x.localhost", "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    auto resolved = ResolveLocation(base, c.location);
    if (!resolved.ok()) {
      ADD_FAILURE() << resolved.error().text;
      continue;
    }
    const RequestUrl& url = resolved.value();
    EXPECT_EQ(url.text, c.text);
    EXPECT_EQ(url.hostHeader, c.hostHeader);
    EXPECT_EQ(url.target, c.target);
    // The next hop starts from this text: it must name the same URL again.
    const RequestUrl again = Parsed(url.text);
    EXPECT_EQ(again.text, url.text);
    EXPECT_EQ(again.host, url.host);
    EXPECT_EQ(again.hostHeader, url.hostHeader);
    EXPECT_EQ(again.target, url.target);
  }
}

// A failure names the Location as the server sent it, its password masked.
TEST(ResolveLocation, FailureNamesTheLocation) {
  const RequestUrl base = Parsed("https://127.0.0.1:18502/exchanges/ns/getLatest");
  EXPECT_EQ(Resolved(base, "https://user:secret@bad host/"),
            "! failed to parse Location header \"https://user:xxxxx@bad host/\": invalid character in host name");
  // Three slashes leave the authority empty: no host to go to, whatever follows.
  EXPECT_EQ(Resolved(base, "///evil.example/final"),
            "! failed to parse Location header \"///evil.example/final\": missing host name");
  EXPECT_EQ(Resolved(base, "1x:y"), "! failed to parse Location header \"1x:y\": invalid protocol scheme");
}

// A host no resolver knows is refused when parsed, before any connection.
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
      {"https://x%C2%85y.localhost/", "x%C2%85y.localhost"},
  };
  for (const auto& c : cases) {
    const auto resolved = ResolveLocation(base, c.location);
    ASSERT_FALSE(resolved.ok()) << c.shown;
    const std::string& text = resolved.error().text;
    EXPECT_NE(text.find(c.shown), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(": invalid character in host name")) << text;
  }
}

}  // namespace
}  // namespace rates::detail
