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

// The time budget covers the whole chain: slow hops add up.
TEST(ClientRedirect, TimeBudgetSpansTheChain) {
  const auto slowRedirect = [](int hop) {
    return Reply{}
        .Wait(std::chrono::milliseconds(700))
        .Send(testsupport::ReplyText(302, {{"Location", "/hop" + std::to_string(hop)}}, ""));
  };
  TlsTestServer server(TestPki::Shared().good,
                       InOrder({slowRedirect(1), slowRedirect(2), slowRedirect(3), JsonReply("{}")}));
  const std::string text = ErrorText(rates::GetLatest(*MakeClient(server.hostPort(), std::chrono::milliseconds(1750))));
  EXPECT_EQ(text, "Post \"https://" + server.hostPort() +
                      "/hop2\": context deadline exceeded (client time-out exceeded while awaiting headers)");
}

}  // namespace
