// Hosts in letters beyond ASCII: turned into A-labels for the look-up, the handshake, the Host header
// and the certificate check, by an IDNA library that only such a host loads.
#include "rates/detail/idna.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "rates/detail/request_url.h"
#include "support/client_fixture.h"
#include "support/tls_test_server.h"

namespace rates::detail {
namespace {

TEST(Idna, HostsBecomeALabels) {
  const struct {
    const char* url;
    const char* host;
    const char* serverName;
    const char* hostHeader;
  } cases[] = {
      {"https://b\xc3\xbc"
       "cher.example/",
       "xn--bcher-kva.example", "xn--bcher-kva.example", "xn--bcher-kva.example"},
      // Upper case folds, full-width letters and the ideographic full stop map to their plain forms.
      {"https://B\xc3\x9c"
       "CHER.Example:8443/",
       "xn--bcher-kva.example", "xn--bcher-kva.example", "xn--bcher-kva.example:8443"},
      {"https://\xef\xbd\x82\xc3\xbc\xef\xbd\x83\xef\xbd\x88\xef\xbd\x85\xef\xbd\x92\xe3\x80\x82"
       "example/",
       "xn--bcher-kva.example", "xn--bcher-kva.example", "xn--bcher-kva.example"},
      // Non-transitional: sharp s is a letter of its own, not "ss".
      {"https://fa\xc3\x9f.example/", "xn--fa-hia.example", "xn--fa-hia.example", "xn--fa-hia.example"},
      {"https://\xe4\xbe\x8b\xe3\x81\x88.\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88/", "xn--r8jz45g.xn--zckzah",
       "xn--r8jz45g.xn--zckzah", "xn--r8jz45g.xn--zckzah"},
      // Escaped UTF-8 is the same name; a trailing dot stays for the look-up only.
      {"https://b%C3%BCcher.example./", "xn--bcher-kva.example.", "xn--bcher-kva.example", "xn--bcher-kva.example."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto parsed = ParseRequestUrl(c.url);
    ASSERT_TRUE(parsed.ok()) << parsed.error().text;
    EXPECT_EQ(parsed.value().host, c.host);
    EXPECT_EQ(parsed.value().serverName, c.serverName);
    EXPECT_EQ(parsed.value().hostHeader, c.hostHeader);
    // The URL shown keeps the host as written, and names the same host again.
    EXPECT_EQ(ParseRequestUrl(parsed.value().text).value().host, c.host);
  }
}

TEST(Idna, NamesTheLibraryRefusesFail) {
  const RequestUrl base = ParseRequestUrl("https://127.0.0.1:18502/exchanges/ns/getLatest").value();
  const struct {
    const char* location;
    const char* cause;
  } cases[] = {
      // A combining mark cannot start a label.
      {"https://\xcc\x81"
       "a.example/",
       "invalid international host name"},
      // A symbol is no letter of IDNA2008.
      {"https://\xe2\x98\x83.example/", "invalid international host name"},
      // Right-to-left and left-to-right letters in one label.
      {"https://\xd7\x90"
       "a1.example/",
       "invalid international host name"},
      // A full-width '!' maps to a '!', which no name holds.
      {"https://a\xef\xbc\x81.example/", "invalid character in host name"},
  };
  for (const auto& c : cases) {
    const auto resolved = ResolveLocation(base, c.location);
    ASSERT_FALSE(resolved.ok()) << c.location << " -> " << resolved.value().host;
    const std::string& text = resolved.error().text;
    EXPECT_TRUE(text.starts_with("failed to parse Location header \"https://")) << text;
    EXPECT_TRUE(text.ends_with(std::string("\": ") + c.cause)) << text;
  }
}

TEST(Idna, MissingLibraryIsNamed) {
  const auto converted = ToALabelsWith("libidn2-missing.so.0",
                                       "b\xc3\xbc"
                                       "cher.example");
  ASSERT_FALSE(converted.ok());
  EXPECT_EQ(converted.error().text, "international host name needs libidn2-missing.so.0, which cannot be loaded");
}

bool IdnaLibraryIsMapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("libidn2") != std::string::npos) return true;
  }
  return false;
}

// In a process of its own (the threadsafe death-test style runs the statement in a fresh run of
// this program): a whole fetch with a redirect, all ASCII, leaves the library unmapped; the first
// international host maps it, which shows that the check can see it.
TEST(IdnaDeathTest, OnlyAnInternationalHostLoadsTheLibrary) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto check = [] {
    if (IdnaLibraryIsMapped()) {
      std::fputs("libidn2 is mapped at start-up\n", stderr);
      _exit(1);
    }
    {
      using testsupport::TestPki;
      using testsupport::TlsTestServer;
      TlsTestServer target(TestPki::Shared().good,
                           testsupport::InOrder({testsupport::JsonReply(clienttest::kOneRecordJson)}));
      TlsTestServer first(TestPki::Shared().good,
                          testsupport::InOrder({testsupport::RedirectReply(
                              302, "https://localhost:" + std::to_string(target.port()) + "/final#top")}));
      const auto fetched = rates::GetLatest(*clienttest::MakeClient(first.hostPort()));
      if (clienttest::RecordCount(fetched) != 1) {
        std::fprintf(stderr, "the fetch failed: %s\n", clienttest::ErrorText(fetched).c_str());
        _exit(2);
      }
    }
    if (IdnaLibraryIsMapped()) {
      std::fputs("libidn2 was mapped by an ordinary fetch\n", stderr);
      _exit(3);
    }
    if (!ParseRequestUrl("https://b\xc3\xbc"
                         "cher.example/")
             .ok() ||
        !IdnaLibraryIsMapped()) {
      std::fputs("an international host did not map libidn2\n", stderr);
      _exit(4);
    }
    _exit(0);
  };
  EXPECT_EXIT(check(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace rates::detail
