// Redirects: followed by the client itself, at most nine in a row, within the one time budget.
#include <gtest/gtest.h>

#include "support/client_fixture.h"
#include "support/tls_test_server.h"

namespace {

using clienttest::ErrorText;
using clienttest::MakeClient;
using clienttest::RateUrl;
using testsupport::InOrder;
using testsupport::JsonReply;
using testsupport::RedirectReply;
using testsupport::Reply;
using testsupport::TestPki;
using testsupport::TlsTestServer;

// Replies with `redirects` redirects (to /hop1, /hop2, ...) and then the final reply.
testsupport::Responder Hops(int redirects, int status = 302) {
  return [=](std::size_t n) {
    if (static_cast<int>(n) < redirects) return RedirectReply(status, "/hop" + std::to_string(n + 1));
    return JsonReply(clienttest::kOneRecordJson);
  };
}

TEST(ClientRedirect, NineRedirectsThenTheReply) {
  TlsTestServer server(TestPki::Shared().good, Hops(9));
  const auto result = rates::GetLatest(*MakeClient(server.hostPort()));
  EXPECT_EQ(ErrorText(result), "");
  EXPECT_EQ(clienttest::RecordCount(result), 1u);
  EXPECT_EQ(server.requests().size(), 10u);
}

TEST(ClientRedirect, TenthRedirectFailsWithItsLocation) {
  for (int status : {301, 302, 303, 307, 308}) {
    TlsTestServer server(TestPki::Shared().good, Hops(100, status));
    EXPECT_EQ(ErrorText(rates::GetLatest(*MakeClient(server.hostPort()))),
              "Post \"/hop10\": stopped after 10 redirects")
        << status;
    EXPECT_EQ(server.requests().size(), 10u);
  }
}

TEST(ClientRedirect, RedirectWithoutLocationIsTheReply) {
  TlsTestServer server(TestPki::Shared().good, InOrder({testsupport::HttpReply(302, {}, clienttest::kOneRecordJson)}));
  const auto result = rates::GetLatest(*MakeClient(server.hostPort()));
  EXPECT_EQ(ErrorText(result), "");
  EXPECT_EQ(clienttest::RecordCount(result), 1u);
}

TEST(ClientRedirect, OtherThreeHundredsAreNotFollowed) {
  TlsTestServer server(TestPki::Shared().good,
                       InOrder({testsupport::HttpReply(300, {{"Location", "/elsewhere"}}, "{}")}));
  EXPECT_EQ(ErrorText(rates::GetLatest(*MakeClient(server.hostPort()))), "");
  EXPECT_EQ(server.requests().size(), 1u);
}

// The redirect's body is never waited for: a redirect that would take long to send its body costs
// nothing.
TEST(ClientRedirect, RedirectBodyIsNotRead) {
  TlsTestServer server(
      TestPki::Shared().good,
      InOrder({Reply{}
                   .Send(testsupport::ReplyHead(302, {{"Location", "/next"}, {"Content-Length", "10"}}))
                   .Wait(std::chrono::seconds(5))
                   .Send("0123456789"),
               JsonReply("{}")}));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(ErrorText(rates::GetLatest(*MakeClient(server.hostPort(), std::chrono::seconds(3)))), "");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

TEST(ClientRedirect, FailureAfterRedirectNamesTheNewUrl) {
  TlsTestServer wrongName(TestPki::Shared().otherName, InOrder({JsonReply("{}")}));
  const std::string moved = "https://localhost:" + std::to_string(wrongName.port()) + "/moved";
  TlsTestServer first(TestPki::Shared().good, InOrder({RedirectReply(302, moved)}));
  EXPECT_EQ(ErrorText(rates::GetLatest(*MakeClient(first.hostPort()))),
            "Post \"" + moved +
                "\": tls: failed to verify certificate: x509: certificate is valid for other.example, not localhost");
}

TEST(ClientRedirect, LocationWithUnsupportedScheme) {
  TlsTestServer server(TestPki::Shared().good, InOrder({RedirectReply(301, "ftp://127.0.0.1/rates")}));
  EXPECT_EQ(ErrorText(rates::GetLatest(*MakeClient(server.hostPort()))),
            "Post \"ftp://127.0.0.1/rates\": unsupported protocol scheme \"ftp\"");
}

// The time budget covers the whole chain: slow hops add up. Two hops of a second fit in 2.5 s, a third
// does not, with half a second of margin either way for a busy machine.
TEST(ClientRedirect, TimeBudgetSpansTheChain) {
  const auto slowRedirect = [](int hop) {
    return Reply{}
        .Wait(std::chrono::milliseconds(1000))
        .Send(testsupport::ReplyText(302, {{"Location", "/hop" + std::to_string(hop)}}, ""));
  };
  TlsTestServer server(TestPki::Shared().good,
                       InOrder({slowRedirect(1), slowRedirect(2), slowRedirect(3), JsonReply("{}")}));
  const std::string text = ErrorText(rates::GetLatest(*MakeClient(server.hostPort(), std::chrono::milliseconds(2500))));
  EXPECT_EQ(text, "Post \"https://" + server.hostPort() +
                      "/hop2\": context deadline exceeded (client time-out exceeded while awaiting headers)");
}

// A Location is a URI reference resolved against the request's URL: a fragment alone keeps the whole
// path, a query alone replaces only the query, dot segments go.
TEST(ClientRedirect, ReferencesResolveAgainstTheRequestUrl) {
  const struct {
    const char* location;
    const char* target;
  } cases[] = {
      {"#top", "/exchanges/ns/getLatest"},
      {"?page=2", "/exchanges/ns/getLatest?page=2"},
      {"../v2/./latest", "/exchanges/v2/latest"},
      {"//localhost:{port}/a/../b", "/b"},
  };
  for (const auto& c : cases) {
    std::string location = c.location;
    TlsTestServer server(TestPki::Shared().good,
                         [&](std::size_t n) { return n == 0 ? RedirectReply(302, location) : JsonReply("{}"); });
    if (const auto mark = location.find("{port}"); mark != std::string::npos) {
      location.replace(mark, 6, std::to_string(server.port()));
    }
    EXPECT_EQ(ErrorText(rates::GetLatest(*MakeClient(server.hostPort()))), "") << c.location;
    ASSERT_EQ(server.requests().size(), 2u) << c.location;
    EXPECT_EQ(server.requests()[1].rfind("GET " + std::string(c.target) + " HTTP/1.1\r\n", 0), 0u)
        << c.location << ": " << server.requests()[1];
  }
}

// Userinfo in a Location is shown masked in failures and never sent: the follow-up carries the same
// headers as the first request and no other. A space in its query goes out percent-encoded.
TEST(ClientRedirect, UserinfoNeverBecomesAHeader) {
  TlsTestServer target(TestPki::Shared().good, InOrder({JsonReply("{}")}));
  const std::string port = std::to_string(target.port());
  TlsTestServer first(TestPki::Shared().good,
                      InOrder({RedirectReply(307, "https://user:secret@localhost:" + port + "/final?a b")}));
  EXPECT_EQ(ErrorText(rates::GetLatest(*MakeClient(first.hostPort()))), "");
  ASSERT_EQ(target.requests().size(), 1u);
  const std::string followUp = target.requests()[0];
  EXPECT_EQ(followUp.find("Authorization"), std::string::npos) << followUp;
  EXPECT_EQ(followUp.find("secret"), std::string::npos) << followUp;
  EXPECT_EQ(followUp.rfind("POST /final?a%20b HTTP/1.1\r\nHost: localhost:" + port + "\r\n", 0), 0u) << followUp;
}

// Host names a redirect leads to: one with the root's trailing dot is checked in the certificate and
// named in the handshake without it; one starting with a hyphen is an ordinary name; one in letters of
// another script goes everywhere as its A-label.
TEST(ClientRedirect, RedirectHostsInEveryForm) {
  const struct {
    const char* location;  // host and port
    const char* named;     // the name in the certificate, the handshake and the Host header
    const char* hostHeader;
  } cases[] = {
      {"rates.localhost.", "rates.localhost", "rates.localhost."},
      {"-rates.localhost", "-rates.localhost", "-rates.localhost"},
      {"b\xc3\xbc"
       "cher.localhost",
       "xn--bcher-kva.localhost", "xn--bcher-kva.localhost"},
  };
  for (const auto& c : cases) {
    testsupport::LeafOptions names;
    names.dnsNames = {c.named};
    TlsTestServer target(TestPki::Shared().root.IssueLeaf(names), InOrder({JsonReply("{}")}));
    const std::string port = std::to_string(target.port());
    TlsTestServer first(TestPki::Shared().good,
                        InOrder({RedirectReply(302, "https://" + std::string(c.location) + ":" + port + "/final")}));
    EXPECT_EQ(ErrorText(rates::GetLatest(*MakeClient(first.hostPort()))), "") << c.location;
    ASSERT_EQ(target.connections().size(), 1u) << c.location;
    EXPECT_EQ(target.connections()[0].serverName, c.named);
    ASSERT_EQ(target.requests().size(), 1u) << c.location;
    EXPECT_NE(target.requests()[0].find("\r\nHost: " + std::string(c.hostHeader) + ":" + port + "\r\n"),
              std::string::npos)
        << target.requests()[0];
  }
}

}  // namespace
