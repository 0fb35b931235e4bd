// The request on the wire, byte for byte, for the first request and after redirects.
#include <gtest/gtest.h>

#include <atomic>

#include "rates/detail/reply_head.h"
#include "rates/detail/wire_headers.h"
#include "support/client_fixture.h"
#include "support/tls_test_server.h"

namespace {

using clienttest::MakeClient;
using testsupport::TestPki;
using testsupport::TlsTestServer;

// Builds the exact header block the client must send, in order, ending with the empty line. With
// post set, "Content-Length: 0" is added right after User-Agent, so a GET block differs from a
// POST block only by that line. Host is the caller's text as given, so a request sent after a
// redirect must be checked against the host text from its Location.
std::string ExpectedHeaders(const std::string& host, bool post) {
  std::string wire;
  wire += "Host: " + host + "\r\n";
  wire +=
      "User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
      "Chrome/116.0.0.0 Safari/537.36 Edg/116.0.1938.76\r\n";
  // The length sits between User-Agent and Accept, not at the end; any change in the client's
  // header order breaks every byte comparison below.
  if (post) wire += "Content-Length: 0\r\n";
  wire +=
      "Accept: */*\r\n"
      "Accept-Language: zh-CN,zh;q=0.9,en;q=0.8,en-GB;q=0.7,en-US;q=0.6\r\n"
      "Connection: keep-alive\r\n"
      "Content-Type: application/json\r\n"
      "Dnt: 1\r\n"
      "Origin: https://www.bank.example\r\n"
      "Referer: https://www.bank.example/\r\n"
      "Sec-Ch-Ua: \"Chromium\";v=\"116\", \"Not)A;Brand\";v=\"24\", \"Microsoft Edge\";v=\"116\"\r\n"
      "Sec-Ch-Ua-Mobile: ?0\r\n"
      "Sec-Ch-Ua-Platform: \"Windows\"\r\n"
      "Sec-Fetch-Dest: empty\r\n"
      "Sec-Fetch-Mode: cors\r\n"
      "Sec-Fetch-Site: same-site\r\n"
      "Accept-Encoding: gzip\r\n"
      "\r\n";
  return wire;
}

// The first request is a POST with an empty body to the fixed path; comparing whole strings
// catches any extra, missing or reordered header.
TEST(ClientWire, FirstRequestIsExactlyTheFixedPost) {
  TlsTestServer server(TestPki::Shared().good,
                       testsupport::InOrder({testsupport::JsonReply(clienttest::kOneRecordJson)}));
  const auto result = rates::GetLatest(*MakeClient(server.hostPort()));
  ASSERT_EQ(clienttest::ErrorText(result), "");
  EXPECT_EQ(clienttest::RecordCount(result), 1u);

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], "POST /exchanges/ns/getLatest HTTP/1.1\r\n" + ExpectedHeaders(server.hostPort(), true));
}

// The server records the handshake: the name sent in it is the host without its port, no ALPN list
// is offered, and TLS 1.3 is agreed.
TEST(ClientWire, HandshakeOffersNoAlpnAndNamesTheHost) {
  TlsTestServer server(TestPki::Shared().good, testsupport::InOrder({testsupport::JsonReply("{}")}));
  const std::string host = "localhost:" + std::to_string(server.port());
  ASSERT_EQ(clienttest::ErrorText(rates::GetLatest(*MakeClient(host))), "");
  const auto connections = server.connections();
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_EQ(connections[0].serverName, "localhost");
  EXPECT_FALSE(connections[0].offeredAlpn);
  EXPECT_EQ(connections[0].tlsVersion, "TLSv1.3");
  // Only the request line and Host are compared, cut at "User-Agent", since the other tests check
  // the rest; Host keeps the port as written in host.
  EXPECT_EQ(connections[0].request.substr(0, connections[0].request.find("User-Agent")),
            "POST /exchanges/ns/getLatest HTTP/1.1\r\nHost: " + host + "\r\n");
}

// After 302 the follow-up is a GET with no Content-Length line; after 307 the POST comes again. Both
// carry the same headers, Referer included, with Host taken from the new URL, and nothing more.
TEST(ClientWire, RedirectedRequestsKeepTheHeaders) {
  // The port is known only once the server exists, so the handler reads it from this atomic, which
  // is stored right after construction and before the client sends anything.
  std::atomic<std::uint16_t> port{0};
  TlsTestServer server(TestPki::Shared().good, [&port](std::size_t n) {
    // The cookie must not come back: the client keeps none.
    if (n == 0) {
      // An absolute Location naming "localhost" with a query; the Host of every later request must
      // be that text, and the cookie must not be sent back.
      return testsupport::HttpReply(302,
                                    {{"Location", "https://localhost:" + std::to_string(port) + "/moved?x=1"},
                                     {"Set-Cookie", "session=1; Path=/"}},
                                    "");
    }
    // A relative Location resolves against the URL reached by the first redirect. 307 keeps the
    // method of the request it answers, which is already a GET after the 302, so the third request
    // is a GET too.
    if (n == 1) return testsupport::RedirectReply(307, "/again");
    return testsupport::JsonReply("{}");
  });
  port = server.port();
  ASSERT_EQ(clienttest::ErrorText(rates::GetLatest(*MakeClient(server.hostPort()))), "");

  // The redirected requests name the host as the Location wrote it, which need not match the text
  // of server.hostPort().
  const std::string named = "localhost:" + std::to_string(server.port());
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0], "POST /exchanges/ns/getLatest HTTP/1.1\r\n" + ExpectedHeaders(server.hostPort(), true));
  EXPECT_EQ(requests[1], "GET /moved?x=1 HTTP/1.1\r\n" + ExpectedHeaders(named, false));
  EXPECT_EQ(requests[2], "GET /again HTTP/1.1\r\n" + ExpectedHeaders(named, false));
}

// 307 and 308 both resend the POST with its "Content-Length: 0". Their relative Locations keep the
// server's own host text in Host.
TEST(ClientWire, TemporaryRedirectRepeatsThePost) {
  TlsTestServer server(TestPki::Shared().good,
                       testsupport::InOrder({testsupport::RedirectReply(307, "/second"),
                                             testsupport::RedirectReply(308, "/third"), testsupport::JsonReply("{}")}));
  ASSERT_EQ(clienttest::ErrorText(rates::GetLatest(*MakeClient(server.hostPort()))), "");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1], "POST /second HTTP/1.1\r\n" + ExpectedHeaders(server.hostPort(), true));
  EXPECT_EQ(requests[2], "POST /third HTTP/1.1\r\n" + ExpectedHeaders(server.hostPort(), true));
}

// The first letter and each letter after a hyphen are upper-cased and the rest lower-cased, so
// "DNT" becomes "Dnt", and an empty part between two hyphens changes nothing. A name with a space
// is not a token and is returned unchanged.
TEST(ClientWire, HeaderNamesAreCanonical) {
  using rates::detail::CanonicalHeaderName;
  EXPECT_EQ(CanonicalHeaderName("DNT"), "Dnt");
  EXPECT_EQ(CanonicalHeaderName("sec-ch-ua-platform"), "Sec-Ch-Ua-Platform");
  EXPECT_EQ(CanonicalHeaderName("content-TYPE"), "Content-Type");
  EXPECT_EQ(CanonicalHeaderName("x--y"), "X--Y");
  EXPECT_EQ(CanonicalHeaderName("bad name"), "bad name");  // not a token: kept as it is
}

}  // namespace
