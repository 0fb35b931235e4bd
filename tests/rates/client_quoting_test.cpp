// The rates client's failure texts quote URLs and reply lines with the same escapes as the rest.
#include <gtest/gtest.h>
#include <netdb.h>
#include <openssl/x509_vfy.h>

#include <string>

#include "rates/detail/failure_text.h"
#include "rates/detail/request_url.h"
#include "support/client_fixture.h"
#include "support/tls_test_server.h"

namespace rates::detail {
namespace {

using namespace std::chrono_literals;
using testsupport::InOrder;
using testsupport::TestPki;
using testsupport::TlsTestServer;

// Host labels a redirect may carry that must never reach a terminal as they are: a C1 control
// (CSI), NEL, a right-to-left override, a line separator and a byte that is no UTF-8 at all.
struct OddLabel {
  const char* raw;
  const char* shown;
};
constexpr OddLabel kOddLabels[] = {
    {"a\xc2\x9b"
     "2Jb",
     "a\\u009b2Jb"},
    {"x\xc2\x85y", "x\\u0085y"},
    {"x\xe2\x80\xaey", "x\\u202ey"},
    {"x\xe2\x80\xa8y", "x\\u2028y"},
    {"x\xffy", "x\\xffy"},
};

// A redirect to a host spelt with controls, format characters, separators or bytes that are not UTF-8
// is refused, and shows the host escaped; each cause that may name a host escapes it too.
TEST(RatesQuotingTest, RedirectHostIsEscapedInEveryCause) {
  for (const OddLabel& label : kOddLabels) {
    const std::string raw = std::string(label.raw) + ".localhost";
    const std::string shown = std::string(label.shown) + ".localhost";
    const auto redirectTo = [&](std::uint16_t port) {
      return testsupport::RedirectReply(302, "https://" + raw + ":" + std::to_string(port) + "/final");
    };
    const auto fetch = [](const TlsTestServer& server) {
      return clienttest::ErrorText(rates::GetLatest(*clienttest::MakeClient(server.hostPort(), 1s)));
    };

    // Such a host is no name at all: the redirect is refused before any connection, and the failure
    // line shows the host escaped.
    TlsTestServer target(TestPki::Shared().good, InOrder({testsupport::JsonReply(clienttest::kOneRecordJson)}));
    TlsTestServer named(TestPki::Shared().good, InOrder({redirectTo(target.port())}));
    const std::string refused = fetch(named);
    EXPECT_NE(refused.find("failed to parse Location header \"https://" + shown + ":"), std::string::npos) << refused;
    EXPECT_TRUE(refused.ends_with(": invalid character in host name")) << refused;
    EXPECT_EQ(refused.find(label.raw), std::string::npos) << refused;
    EXPECT_TRUE(target.connections().empty());

    // The causes that name a host escape it wherever it stands, whatever reaches them.
    EXPECT_EQ(LookupFailureCause(raw, EAI_NONAME, 0).text, "dial tcp: lookup " + shown + ": no such host");

    TlsFacts noNames;
    noNames.faults.push_back({X509_V_ERR_HOSTNAME_MISMATCH, 0, "", "", ""});
    noNames.checkedHost = raw;
    noNames.leafHasAltNames = true;
    EXPECT_EQ(PeerTlsFaultCause(noNames).value_or(Cause{}).text,
              "tls: failed to verify certificate: x509: certificate is not valid for any names, but wanted to match " +
                  shown);
  }
}

TEST(RatesQuotingTest, RedirectLocationWithInvisibleCharactersIsEscaped) {
  // A no-break space and a zero-width space look like nothing, or like a plain space, when shown.
  EXPECT_EQ(FailureText(Failure::Send("https://bank.example/hop\xc2\xa0"
                                      "10\xe2\x80\x8b",
                                      {"stopped after 10 redirects"})),
            "Post \"https://bank.example/hop\\u00a010\\u200b\": stopped after 10 redirects");
  EXPECT_EQ(FailureText(Failure::Send("/\xe6\xb1\x87\xe7\x8e\x87\xc2\x85", {"stopped after 10 redirects"})),
            "Post \"/\xe6\xb1\x87\xe7\x8e\x87\\u0085\": stopped after 10 redirects");
}

TEST(RatesQuotingTest, MalformedReplyLineIsEscaped) {
  EXPECT_EQ(MalformedReplyCause("HTTP/1.1\xc2\xa0"
                                "200\t\xff")
                .text,
            "malformed HTTP response \"HTTP/1.1\\u00a0200\\t\\xff\"");
}

TEST(RatesQuotingTest, UnparsableUrlIsEscaped) {
  const std::string url = "https://\xc2\xa0\x01/";
  const auto parsed = ParseRequestUrl(url);
  ASSERT_FALSE(parsed.ok());
  const std::string text = FailureText(Failure::Url(url, parsed.error()));
  EXPECT_EQ(text.rfind("parse \"https://\\u00a0\\x01/\": ", 0), 0u) << text;
}

}  // namespace
}  // namespace rates::detail
