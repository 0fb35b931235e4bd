// How GetLatest ends on everything but certificates and time-outs: connections, replies, codes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

#include "rates/detail/failure_text.h"
#include "rates/detail/reply_body.h"
#include "support/client_fixture.h"
#include "support/tls_test_server.h"

namespace {

using namespace std::chrono_literals;
using clienttest::ErrorText;
using clienttest::MakeClient;
using clienttest::RateUrl;
using testsupport::HttpReply;
using testsupport::InOrder;
using testsupport::Reply;
using testsupport::ReplyHead;
using testsupport::TestPki;
using testsupport::TlsTestServer;

// Keeps the server's host:port beside what GetLatest returned, so a test can build the expected
// text of a wrapped failure from the same address the client dialled.
struct Result {
  std::string hostPort;
  clienttest::Fetched result;
  std::string text() const { return ErrorText(result); }
  // Builds the form a transport failure takes: Post, the quoted rate URL for this host:port, a
  // colon, then the cause. For example, a cause of "EOF" gives Post "<rate URL>": EOF.
  std::string wrapped(const std::string& cause) const { return "Post \"" + RateUrl(hostPort) + "\": " + cause; }
};

// Starts a TLS test server with the shared good certificates that serves only this reply, then
// runs one GetLatest against it, with a 3 s time-out unless told otherwise. The Result is built
// while the server is still up.
Result Fetch(Reply reply, std::chrono::milliseconds timeout = 3s) {
  TlsTestServer server(TestPki::Shared().good, InOrder({std::move(reply)}));
  return {server.hostPort(), rates::GetLatest(*MakeClient(server.hostPort(), timeout))};
}

// A port on 127.0.0.1 with nobody listening: bound once, then released.
std::uint16_t ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // addr{} leaves sin_port at zero, so the kernel picks a free port for the bind.
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  // getsockname writes the port the kernel chose back into addr. Once the socket is closed nobody
  // listens there, so connecting to it is refused.
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// The client is pointed straight at the released port. The cause is a connect failure inside a
// dial, wrapped like the other transport failures.
TEST(ClientFailure, RefusedConnection) {
  const std::string hostPort = "127.0.0.1:" + std::to_string(ClosedPort());
  EXPECT_EQ(ErrorText(rates::GetLatest(*MakeClient(hostPort))),
            "Post \"" + RateUrl(hostPort) + "\": dial tcp " + hostPort + ": connect: connection refused");
}

// Whether no byte of a reply was sent, or the connection was cut right after the request, the
// cause is plain EOF. Only a head broken off mid-line gives "unexpected EOF".
TEST(ClientFailure, ConnectionClosedBeforeAnyReply) {
  const Result atOnce = Fetch(Reply::CloseAtOnce());
  EXPECT_EQ(atOnce.text(), atOnce.wrapped("EOF"));
  const Result afterRequest = Fetch(Reply{});
  EXPECT_EQ(afterRequest.text(), afterRequest.wrapped("EOF"));
  const Result cutAfterRequest = Fetch(Reply{}.Cut());
  EXPECT_EQ(cutAfterRequest.text(), cutAfterRequest.wrapped("EOF"));
  const Result inTheHead = Fetch(Reply{}.Send("HTTP/1.1 200 OK\r\nContent-Le").Cut());
  EXPECT_EQ(inTheHead.text(), inTheHead.wrapped("unexpected EOF"));
}

TEST(ClientFailure, BodyCutShortIsUnexpectedEof) {
  // Content-Length announces 40 bytes but only 10 follow. The text is the bare read error, without
  // the Post prefix.
  EXPECT_EQ(Fetch(Reply{}.Send(ReplyHead(200, {{"Content-Length", "40"}}) + R"({"code":0,)").Cut()).text(),
            "unexpected EOF");
  EXPECT_EQ(Fetch(Reply{}.Send(ReplyHead(200, {{"Content-Length", "40"}}) + R"({"code":0,)")).text(), "unexpected EOF");
  // The chunked body is built without its closing zero chunk and then cut, so the body ends inside
  // the chunk framing.
  EXPECT_EQ(Fetch(Reply{}
                      .Send(ReplyHead(200, {{"Transfer-Encoding", "chunked"}}) +
                            testsupport::Chunked({R"({"code":0,)"}, false))
                      .Cut())
                .text(),
            "unexpected EOF");
}

// Each case pairs a raw reply head with the cause expected after the Post prefix.
TEST(ClientFailure, MalformedReplyHead) {
  const struct {
    const char* reply;
    const char* cause;
  } cases[] = {
      {"garbage\r\n\r\n", "malformed HTTP response \"garbage\""},
      {"FOO BAR\r\n\r\n", "malformed HTTP status code \"BAR\""},
      {"HTTP/1.1 abc OK\r\n\r\n", "malformed HTTP status line"},
      {"HTTP/1.1 2000 OK\r\n\r\n", "malformed HTTP status line"},
      {"HTTP/1.2 200 OK\r\n\r\n", "malformed HTTP status line"},
      {"HTTP/1.1 200 OK\r\nNo colon here\r\n\r\n", "malformed HTTP header line"},
      {"HTTP/2 200\r\n\r\n", "malformed HTTP status line"},
      {"ICY 200 OK\r\n\r\n", "malformed HTTP version \"ICY\""},
  };
  for (const auto& c : cases) {
    // Only the head is sent, so every cause must come from parsing the status line or the headers.
    const Result r = Fetch(Reply{}.Send(c.reply));
    EXPECT_EQ(r.text(), r.wrapped(c.cause)) << c.reply;
  }
}

// Repeats of one length are harmless; only lengths that disagree make the reply malformed.
TEST(ClientFailure, RepeatedEqualContentLengthsAreAccepted) {
  // {"code":0} is exactly 10 bytes, so both forms announce the right length. "10" and "010" count
  // as equal because their values match, not their spelling.
  for (const char* lines : {"Content-Length: 10\r\nContent-Length: 10\r\n", "Content-Length: 10, 010\r\n"}) {
    EXPECT_EQ(Fetch(Reply{}.Send(std::string("HTTP/1.1 200 OK\r\n") + lines + "\r\n{\"code\":0}")).text(), "") << lines;
  }
  // The trailing comma leaves an empty member in the list. That member is reported as a malformed
  // Content-Length with an empty quoted value.
  const Result empty = Fetch(Reply{}.Send("HTTP/1.1 200 OK\r\nContent-Length: 10,\r\n\r\n{\"code\":0}"));
  EXPECT_EQ(empty.text(), empty.wrapped("malformed Content-Length \"\""));
}

// Trailers are read and dropped; only their amount is bounded.
TEST(ClientFailure, TrailersWithinTheBoundAreIgnored) {
  // Chunked is called with false, so the closing zero chunk and the first trailer line are added
  // by hand. The loop below grows the trailers to just over 60 KiB in lines of 29 bytes, and the
  // reply must still succeed.
  const std::string body = testsupport::Chunked({R"({"code":0,"data":[]})"}, false) + "0\r\nX-Checksum: 1\r\n";
  std::string trailers;
  while (trailers.size() < (60u << 10)) trailers += "X-Trailer: 0123456789abcdef\r\n";
  EXPECT_EQ(Fetch(HttpReply(200, {{"Transfer-Encoding", "chunked"}}, body + trailers + "\r\n")).text(), "");
  // The bound is on the trailers as a whole, whatever the length of one line.
  const std::string longLine = "X-Long: " + std::string(8 << 10, 'l') + "\r\n";
  // A single trailer line of 8 KiB of 'l' must be accepted just like many short lines.
  EXPECT_EQ(Fetch(HttpReply(200, {{"Transfer-Encoding", "chunked"}}, body + longLine + "\r\n")).text(), "");
}

// The chunked coding frames the body whatever a Content-Length says beside it.
TEST(ClientFailure, ChunkedCodingOverridesContentLength) {
  const std::string body = testsupport::Chunked({R"({"code":0,)", R"("data":[]})"});
  // 5000000 is far more than the body and more than the body bound. An empty error text therefore
  // shows that the chunk framing, not the length, ended the body.
  const Result r =
      Fetch(Reply{}.Send(ReplyHead(200, {{"Content-Length", "5000000"}, {"Transfer-Encoding", "chunked"}}) + body));
  EXPECT_EQ(r.text(), "");
}

TEST(ClientFailure, StatusIsNeverLookedAt) {
  // Status 500 with a code 0 body is a success. A 404 fails only in the JSON decoder, at the first
  // byte of the HTML.
  const Result serverError = Fetch(HttpReply(500, {}, R"({"code":0,"data":[]})"));
  EXPECT_EQ(serverError.text(), "");
  EXPECT_TRUE(serverError.result.ok());

  const Result notFound = Fetch(HttpReply(404, {{"Content-Type", "text/html"}}, "<html><body>Not Found</body></html>"));
  EXPECT_EQ(notFound.text(), "invalid character '<' looking for beginning of value");
}

TEST(ClientFailure, InterimRepliesAreSkipped) {
  for (const char* interim : {"100 Continue", "103 Early Hints", "199 Whatever"}) {
    // The interim head and the final 200 reply go out in one send. The client must read past the
    // first to reach the second.
    const Result r = Fetch(Reply{}.Send("HTTP/1.1 " + std::string(interim) + "\r\n\r\n" +
                                        testsupport::ReplyText(200, {}, clienttest::kOneRecordJson)));
    EXPECT_EQ(r.text(), "") << interim;
    EXPECT_EQ(clienttest::RecordCount(r.result), 1u) << interim;
  }
}

// The client asked for no upgrade, and a 101 reply has no content: what follows it is not its body.
TEST(ClientFailure, SwitchingProtocolsHasNoBody) {
  // The test runs once with no upgrade headers and once with websocket ones. In both runs the JSON
  // after the 101 is not taken as a body, so the decoder sees empty input.
  for (const std::string& upgrade : {std::string(), std::string("Upgrade: websocket\r\nConnection: Upgrade\r\n")}) {
    const Result r = Fetch(
        Reply{}.Send("HTTP/1.1 101 Switching Protocols\r\n" + upgrade + "\r\n" + clienttest::kOneRecordJson).Wait(1s));
    EXPECT_EQ(r.text(), "unexpected end of JSON input") << upgrade;
  }
}

// A folded line continues the value before it with one space, and the value is trimmed as any other,
// also when its first line was empty.
TEST(ClientFailure, FoldedValueAfterAnEmptyFirstLine) {
  // The empty first line joined with the folded " gzip" gives "gzip" once the value is trimmed.
  // That is why the body is decompressed.
  const Result gzip = Fetch(Reply{}.Send("HTTP/1.1 200 OK\r\nContent-Encoding:\r\n gzip\r\n\r\n" +
                                         testsupport::Gzip(clienttest::kOneRecordJson)));
  EXPECT_EQ(gzip.text(), "");
  EXPECT_EQ(clienttest::RecordCount(gzip.result), 1u);

  // The Location value is folded onto a line that starts with a space and a tab and ends with a
  // space. Trimmed, it is "/final", and the second server reply answers the redirect.
  TlsTestServer server(
      TestPki::Shared().good,
      InOrder({Reply{}.Send("HTTP/1.1 302 Found\r\nLocation:\r\n \t/final \r\nContent-Length: 0\r\n\r\n"),
               testsupport::JsonReply(clienttest::kOneRecordJson)}));
  const auto moved = rates::GetLatest(*MakeClient(server.hostPort()));
  EXPECT_EQ(ErrorText(moved), "");
  ASSERT_EQ(server.requests().size(), 2u);
  // rfind with position 0 tests for a prefix. The redirect must be followed as a GET to the
  // trimmed path.
  EXPECT_EQ(server.requests()[1].rfind("GET /final HTTP/1.1\r\n", 0), 0u) << server.requests()[1];
}

TEST(ClientFailure, NonZeroCodeShowsTheWholeBody) {
  // The body holds non-ASCII UTF-8 bytes, escaped quotes, a newline and trailing spaces. All of
  // them must appear in the error text byte for byte.
  const std::string body = "{\"code\":-1,\n \"message\":\"\xe7\xb3\xbb\xe7\xbb\x9f \\\"busy\\\"\",\"data\":[]}  \n";
  EXPECT_EQ(Fetch(HttpReply(200, {}, body)).text(), "resp code is -1, body is " + body);
  // The largest 64-bit code is printed in full.
  EXPECT_EQ(Fetch(HttpReply(200, {}, R"({"code":9223372036854775807})")).text(),
            R"(resp code is 9223372036854775807, body is {"code":9223372036854775807})");
}

TEST(ClientFailure, AnnouncedOversizedBodyEndsAtOnce) {
  const auto started = std::chrono::steady_clock::now();
  // The head announces 1 GiB and the server then holds the connection for 10 s. Finishing within 5
  // s, well before the 8 s time-out, shows the client refused on the header alone.
  const Result r = Fetch(Reply{}.Send(ReplyHead(200, {{"Content-Length", "1073741824"}})).Wait(10s), 8s);
  EXPECT_EQ(r.text(), "reply body exceeds 1048576 bytes");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

// A JSON reply of exactly `size` bytes: code 0 and a message of spaces.
std::string PaddedReply(std::size_t size) {
  // frame is 23 bytes. The spaces go in before its last two characters, inside the empty message
  // quotes, so the JSON stays valid. `size` must be at least 23, or the count of spaces
  // underflows.
  const std::string frame = R"({"code":0,"message":""})";
  std::string body = frame;
  body.insert(body.size() - 2, size - frame.size(), ' ');
  return body;
}

TEST(ClientFailure, BodyBoundHoldsToTheByte) {
  // Exactly 1 MiB is accepted and one byte more is refused, both with a Content-Length and with
  // chunked framing.
  const std::size_t bound = rates::detail::kMaxBodyBytes;
  ASSERT_EQ(bound, 1u << 20);
  EXPECT_EQ(Fetch(HttpReply(200, {}, PaddedReply(bound))).text(), "");
  EXPECT_EQ(Fetch(HttpReply(200, {}, PaddedReply(bound + 1))).text(), "reply body exceeds 1048576 bytes");
  EXPECT_EQ(
      Fetch(HttpReply(200, {{"Transfer-Encoding", "chunked"}}, testsupport::Chunked({PaddedReply(bound)}))).text(), "");
  EXPECT_EQ(
      Fetch(HttpReply(200, {{"Transfer-Encoding", "chunked"}}, testsupport::Chunked({PaddedReply(bound + 1)}))).text(),
      "reply body exceeds 1048576 bytes");
}

TEST(ClientFailure, UnannouncedOversizedBodyStopsAtTheBound) {
  Reply reply;
  reply.Send(ReplyHead(200, {{"Transfer-Encoding", "chunked"}}));
  // Chunked is called with false, so each piece is an open-ended 64 KiB chunk of spaces. The loop
  // sends 65 of them, 4 MiB plus 64 KiB, and never a closing chunk.
  const std::string chunk = testsupport::Chunked({std::string(64 << 10, ' ')}, false);
  for (std::size_t sent = 0; sent <= 4 * rates::detail::kMaxBodyBytes; sent += 64 << 10) reply.Send(chunk);
  reply.Wait(10s);
  // The connection stays open past the 8 s time-out. The expected text is therefore the bound,
  // reached while reading, and not a time-out.
  EXPECT_EQ(Fetch(std::move(reply), 8s).text(), "reply body exceeds 1048576 bytes");
}

TEST(ClientFailure, ReplyHeadIsBounded) {
  const std::string tooLarge = "reply headers exceed 65536 bytes";
  std::string lines;  // many small lines, as fast as the client reads them
  while (lines.size() <= 64u << 10) lines += "A:\r\n";
  // "A:\r\n" lines of 4 bytes are added until the total passes 65536. The head is never ended.
  const Result flood = Fetch(Reply{}.Send("HTTP/1.1 200 OK\r\n" + lines).Wait(10s), 8s);
  EXPECT_EQ(flood.text(), flood.wrapped(tooLarge));
  // One line that never ends, longer than the client buffers.
  const Result giant = Fetch(Reply{}.Send("HTTP/1.1 200 OK\r\nX-Giant: " + std::string(1 << 20, 'g')).Wait(10s), 8s);
  EXPECT_EQ(giant.text(), giant.wrapped(tooLarge));
  // Interim replies count as well: an endless series of them is no way around the bound.
  std::string interim;
  while (interim.size() <= 64u << 10) interim += "HTTP/1.1 100 Continue\r\n\r\n";
  // Each "HTTP/1.1 100 Continue" block is a complete interim head, and their sum passes the bound.
  const Result endless = Fetch(Reply{}.Send(interim).Wait(10s), 8s);
  EXPECT_EQ(endless.text(), endless.wrapped(tooLarge));
  // A head just under the bound is fine.
  std::string padding(60u << 10, 'p');
  // A 60 KiB header value plus the status line stays under 65536 bytes.
  EXPECT_EQ(Fetch(HttpReply(200, {{"X-Padding", padding}}, "{}")).text(), "");
}

TEST(ClientFailure, ProxyVariablesAreIgnored) {
  // Each proxy variable points at a port where nothing listens. Any use of them would therefore
  // end in a refused connection.
  const std::string dead = "http://127.0.0.1:" + std::to_string(ClosedPort());
  const char* names[] = {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};
  for (const char* name : names) setenv(name, dead.c_str(), 1);
  // Both exemption lists are cleared, so no host is exempted from the proxies.
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
  const Result r = Fetch(HttpReply(200, {}, clienttest::kOneRecordJson));
  // The variables are removed before the checks, so a failed expectation cannot leave them set for
  // later tests.
  for (const char* name : names) unsetenv(name);
  EXPECT_EQ(r.text(), "");
  EXPECT_EQ(clienttest::RecordCount(r.result), 1u);
}

TEST(ClientFailure, MalformedHostSettingFailsBeforeSending) {
  // The space in the host makes URL parsing fail. The text begins with "parse", has no Post
  // prefix, and nothing is sent.
  EXPECT_EQ(ErrorText(rates::GetLatest(*MakeClient("bad host"))),
            "parse \"https://bad host/exchanges/ns/getLatest\": invalid character in host name");
}

// Causes that the tests cannot provoke without leaving the machine, and the quoting of URLs.
TEST(ClientFailure, CausesWithoutANetwork) {
  // getaddrinfo codes map to lookup causes. Only EAI_SYSTEM reads the third argument as errno.
  EXPECT_EQ(rates::detail::LookupFailureCause("papi.bank.example", EAI_NONAME, 0).text,
            "dial tcp: lookup papi.bank.example: no such host");
  EXPECT_EQ(rates::detail::LookupFailureCause("papi.bank.example", EAI_AGAIN, 0).text,
            "dial tcp: lookup papi.bank.example: temporary failure in name resolution");
  EXPECT_EQ(rates::detail::LookupFailureCause("papi.bank.example", EAI_SYSTEM, EMFILE).text,
            "dial tcp: lookup papi.bank.example: too many open files");
  for (const auto& [error, words] :
       {std::pair{ENETUNREACH, "network is unreachable"}, std::pair{EHOSTUNREACH, "no route to host"},
        std::pair{ETIMEDOUT, "connection timed out"}, std::pair{ECONNRESET, "connection reset by peer"}}) {
    EXPECT_EQ(rates::detail::ErrnoText(error), words);
  }

  using rates::detail::Failure;
  // In the quoted URL, the quote and the backslash are escaped, the control byte and the lone 0xff
  // become \x escapes, and the trailing multi-byte UTF-8 sequence passes unchanged.
  EXPECT_EQ(rates::detail::FailureText(Failure::Send("https://h/a\"b\\c\x01\xff\xe4\xb8\xad", {"EOF"})),
            "Post \"https://h/a\\\"b\\\\c\\x01\\xff\xe4\xb8\xad\": EOF");
}

}  // namespace
