// One exchange over a connection whose other end the test holds: the bytes the client writes, the
// reply framings it reads, and the deadline, set by the test to a moment of its choosing.
#include "rates/detail/http_exchange.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "rates/detail/failure_text.h"
#include "rates/detail/socket_stream.h"
#include "rates/detail/wire_headers.h"

namespace {

using namespace std::chrono_literals;
using rates::detail::Deadline;
using rates::detail::ExchangeOver;
using rates::detail::ExchangeRequest;
using rates::detail::FailureText;
using rates::detail::SocketStream;

const std::string kUrl = "https://rates.example/exchanges/ns/getLatest";
const std::string kHeadersTimeout = "context deadline exceeded (client time-out exceeded while awaiting headers)";
const std::string kBodyTimeout = "context deadline exceeded (client time-out or cancellation while reading body)";

ExchangeRequest Request() {
  ExchangeRequest request;
  request.url = rates::detail::ParseRequestUrl(kUrl).value();
  request.headerLines = rates::detail::RequestHeaderLines(request.url.hostHeader, true, "https://www.bank.example");
  return request;
}

// The client's end of a socket pair as its stream; the test writes the reply into the other end.
class Peer {
 public:
  Peer() {
    int fds[2];
    // Non-blocking, as the client's sockets are; the test's writes are small enough never to wait.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) {
      throw std::runtime_error("socketpair");
    }
    client_ = std::make_unique<SocketStream>(fds[0], "peer");
    fd_ = fds[1];
  }
  ~Peer() { close(fd_); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  Peer& Send(const std::string& bytes) {
    EXPECT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    return *this;
  }
  Peer& End() {
    shutdown(fd_, SHUT_WR);
    return *this;
  }
  // What the client has written so far.
  std::string Received() const {
    std::string out(64 << 10, '\0');
    const ssize_t got = recv(fd_, out.data(), out.size(), MSG_DONTWAIT);
    out.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return out;
  }

  // The exchange's outcome in one text: the body, or the failure as the user is shown it.
  std::string Exchange(const Deadline& deadline = Deadline::After(5s)) {
    auto exchanged = ExchangeOver(*client_, Request(), deadline);
    if (!exchanged.ok()) return "failed: " + FailureText(exchanged.error());
    return "body: " + exchanged.value().body;
  }

 private:
  std::unique_ptr<SocketStream> client_;
  int fd_ = -1;
};

TEST(HttpExchange, WritesTheRequestInOnePiece) {
  Peer peer;
  peer.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
  EXPECT_EQ(peer.Exchange(), "body: {}");
  EXPECT_EQ(peer.Received(), rates::detail::RequestBytes(Request()));
  EXPECT_EQ(rates::detail::RequestBytes(Request()).rfind(
                "POST /exchanges/ns/getLatest HTTP/1.1\r\nHost: rates.example\r\n", 0),
            0u);
}

// With a length the exchange ends at the length, without waiting for the close; without one, the
// close ends the body.
TEST(HttpExchange, FramingsEndTheBody) {
  Peer byLength;
  byLength.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
  EXPECT_EQ(byLength.Exchange(Deadline::After(5s)), "body: {}");
  Peer byClose;
  byClose.Send("HTTP/1.1 200 OK\r\n\r\n{\"code\":0}").End();
  EXPECT_EQ(byClose.Exchange(), "body: {\"code\":0}");
  Peer cutShort;
  cutShort.Send("HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n{}").End();
  EXPECT_EQ(cutShort.Exchange(), "failed: unexpected EOF");
  Peer nothing;
  nothing.End();
  EXPECT_EQ(nothing.Exchange(), "failed: Post \"" + kUrl + "\": EOF");
}

// A deadline that has passed: the exchange ends at once, and the stage it ended in decides the text.
TEST(HttpExchange, DeadlineDecidesTheStage) {
  const Deadline passed(Deadline::Clock::now() - 1ms);
  Peer beforeHead;
  beforeHead.Send("HTTP/1.1 200 OK\r\nContent-Le");
  EXPECT_EQ(beforeHead.Exchange(passed), "failed: Post \"" + kUrl + "\": " + kHeadersTimeout);
  Peer inBody;
  inBody.Send("HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n{\"co");
  EXPECT_EQ(inBody.Exchange(passed), "failed: " + kBodyTimeout);
}

}  // namespace
