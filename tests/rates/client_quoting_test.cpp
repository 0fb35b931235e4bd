// The rates client's failure texts quote URLs and reply lines with the same escapes as the rest.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/x509_vfy.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <variant>

#include "rates/detail/failure_text.h"
#include "rates/detail/request_url.h"
#include "support/client_fixture.h"
#include "support/tls_test_server.h"

namespace rates::detail {
namespace {

using namespace std::chrono_literals;
using testsupport::InOrder;
using testsupport::Reply;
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

// A port on 127.0.0.1 with nobody listening: bound once, then released.
std::uint16_t ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// Every name under .localhost is loopback without a look-up, so a redirect can lead the client to a
// host of any spelling on this machine. Each cause that may name the host shows it escaped, wherever
// it stands in the line, and never raw.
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

    // The server's certificate is for localhost, so the name check fails.
    TlsTestServer target(TestPki::Shared().good, InOrder({testsupport::JsonReply(clienttest::kOneRecordJson)}));
    TlsTestServer named(TestPki::Shared().good, InOrder({redirectTo(target.port())}));
    const std::string wrongName = fetch(named);
    EXPECT_TRUE(wrongName.ends_with("x509: certificate is valid for localhost, not " + shown)) << wrongName;

    TlsTestServer refused(TestPki::Shared().good, InOrder({redirectTo(ClosedPort())}));
    const std::string refusal = fetch(refused);
    EXPECT_NE(refusal.find("connection refused"), std::string::npos) << refusal;

    TlsTestServer stalled(TestPki::Shared().good, InOrder({Reply::Stall()}));
    TlsTestServer slow(TestPki::Shared().good, InOrder({redirectTo(stalled.port())}));
    const std::string timeout = fetch(slow);
    EXPECT_NE(timeout.find("context deadline exceeded"), std::string::npos) << timeout;

    for (const std::string& text : {wrongName, refusal, timeout}) {
      EXPECT_EQ(text.rfind("Post \"https://" + shown + ":", 0), 0u) << text;
      EXPECT_EQ(text.find(label.raw), std::string::npos) << text;
    }

    TransferFacts lookup;
    lookup.curlCode = CURLE_COULDNT_RESOLVE_HOST;
    lookup.host = raw;
    EXPECT_EQ(FailureCause(lookup), "dial tcp: lookup " + shown + ": no such host");

    TlsFacts noNames;
    noNames.faults.push_back({X509_V_ERR_HOSTNAME_MISMATCH, 0, "", "", ""});
    noNames.checkedHost = raw;
    noNames.leafHasAltNames = true;
    TransferFacts unnamed;
    unnamed.curlCode = CURLE_PEER_FAILED_VERIFICATION;
    unnamed.tls = &noNames;
    EXPECT_EQ(FailureCause(unnamed),
              "tls: failed to verify certificate: x509: certificate is not valid for any names, but wanted to match " +
                  shown);
  }
}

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
