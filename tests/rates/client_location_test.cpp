// What a redirect's Location puts on the wire: the path it resolves to, the host in the form the
// handshake, the certificate check and the Host header need, and nothing of its userinfo.
#include <gtest/gtest.h>

#include <string>

#include "support/client_fixture.h"
#include "support/tls_test_server.h"

namespace {

using clienttest::ErrorText;
using clienttest::MakeClient;
using clienttest::RecordCount;
using testsupport::InOrder;
using testsupport::JsonReply;
using testsupport::RedirectReply;
using testsupport::TestPki;
using testsupport::TlsTestServer;

// The start of a request: its request line and Host line.
std::string RequestStart(const std::string& method, const std::string& target, const std::string& host) {
  return method + " " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
}

// A fragment-only Location names the same resource: the path and query stay, the fragment is not sent.
TEST(ClientLocation, FragmentOnlyKeepsThePath) {
  TlsTestServer server(TestPki::Shared().good,
                       InOrder({RedirectReply(302, "#top"), JsonReply(clienttest::kOneRecordJson)}));
  const auto fetched = rates::GetLatest(*MakeClient(server.hostPort()));
  EXPECT_EQ(ErrorText(fetched), "");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[1].starts_with(RequestStart("GET", "/exchanges/ns/getLatest", server.hostPort())))
      << requests[1];
}

// Credentials in a Location are shown (masked) in failures, never sent.
TEST(ClientLocation, UserinfoNeverBecomesAHeader) {
  TlsTestServer target(TestPki::Shared().good, InOrder({JsonReply(clienttest::kOneRecordJson)}));
  TlsTestServer first(TestPki::Shared().good,
                      InOrder({RedirectReply(307, "https://user:secret@" + target.hostPort() + "/final?a b")}));
  const auto fetched = rates::GetLatest(*MakeClient(first.hostPort()));
  EXPECT_EQ(ErrorText(fetched), "");
  const auto requests = target.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].starts_with(RequestStart("POST", "/final?a%20b", target.hostPort()))) << requests[0];
  EXPECT_EQ(requests[0].find("Authorization"), std::string::npos) << requests[0];
  EXPECT_EQ(requests[0].find("secret"), std::string::npos) << requests[0];
}

// A host in letters of another script goes everywhere as its A-label: the server name of the
// handshake, the certificate check (the certificate names only the A-label) and the Host header.
TEST(ClientLocation, InternationalHostGoesAsItsALabel) {
  testsupport::LeafOptions names;
  names.dnsNames = {"xn--bcher-kva.localhost"};
  TlsTestServer target(TestPki::Shared().root.IssueLeaf(names), InOrder({JsonReply(clienttest::kOneRecordJson)}));
  const std::string port = std::to_string(target.port());
  TlsTestServer first(TestPki::Shared().good, InOrder({RedirectReply(302,
                                                                     "https://b\xc3\xbc"
                                                                     "cher.localhost:" +
                                                                         port + "/final")}));
  const auto fetched = rates::GetLatest(*MakeClient(first.hostPort()));
  EXPECT_EQ(ErrorText(fetched), "");
  EXPECT_EQ(RecordCount(fetched), 1u);
  const auto connections = target.connections();
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_EQ(connections[0].serverName, "xn--bcher-kva.localhost");
  EXPECT_TRUE(connections[0].request.starts_with(RequestStart("GET", "/final", "xn--bcher-kva.localhost:" + port)))
      << connections[0].request;
}

}  // namespace
