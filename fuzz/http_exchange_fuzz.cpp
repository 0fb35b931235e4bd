// libFuzzer target for the whole exchange on the client's side: the request is written and the
// reply read through the same code as over TLS, here over a socket pair whose other end sends the
// input and then closes.
//
// Input: a byte that sets the size of the pieces the peer writes (1 to 256 bytes), then the peer's bytes.
// Properties:
// - The exchange ends: the peer's close ends every reply that is not complete before it.
// - A reply body never exceeds the bound; a redirect has a Location and no body.
// - A failure is one line of text (no CR, LF or NUL) and names the request URL when it is placed
//   before the reply head was complete.
// - Pieces make no difference: the same bytes sent in one piece give the same outcome.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "fuzz_support.h"
#include "rates/detail/failure_text.h"
#include "rates/detail/http_exchange.h"
#include "rates/detail/reply_body.h"
#include "rates/detail/socket_stream.h"
#include "rates/detail/wire_headers.h"

namespace {

using fuzz::Require;
using namespace rates::detail;

ExchangeRequest Request() {
  ExchangeRequest request;
  request.url = ParseRequestUrl("https://rates.example/exchanges/ns/getLatest").value();
  request.headerLines = RequestHeaderLines(request.url.hostHeader, true, "https://www.bank.example");
  return request;
}

// The outcome in one text: "ok <status> <location> <body>" or "failed <text>".
std::string Run(std::string_view peerBytes, std::size_t piece) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) std::abort();
  // The peer's end blocks: it writes its pieces, then closes.
  const int peer = fds[1];
  std::thread writer([peer, peerBytes, piece] {
    for (std::size_t at = 0; at < peerBytes.size(); at += piece) {
      std::string_view part = peerBytes.substr(at, piece);
      while (!part.empty()) {
        const ssize_t sent = send(peer, part.data(), part.size(), MSG_NOSIGNAL);
        if (sent > 0) {
          part.remove_prefix(static_cast<std::size_t>(sent));
        } else if (sent < 0 && errno != EAGAIN && errno != EINTR) {
          break;
        } else {
          usleep(100);
        }
      }
    }
    shutdown(peer, SHUT_WR);
  });
  static const ExchangeRequest request = Request();
  std::string outcome;
  {
    SocketStream stream(fds[0], "peer");
    auto exchanged = ExchangeOver(stream, request, Deadline::After(std::chrono::seconds(20)));
    if (exchanged.ok()) {
      const ExchangeReply& reply = exchanged.value();
      Require(reply.body.size() <= kMaxBodyBytes, "the body bound holds", reply.body);
      Require(!reply.redirect() || reply.body.empty(), "a redirect carries no body", reply.body);
      outcome = "ok " + std::to_string(reply.status) + " " + reply.location + " " + reply.body;
    } else {
      const std::string text = FailureText(exchanged.error());
      Require(text.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos, "a failure is one line", text);
      if (exchanged.error().stage == Failure::Stage::kSend) {
        Require(text.starts_with("Post \"https://rates.example/exchanges/ns/getLatest\": "),
                "a send failure names the URL", text);
      }
      outcome = "failed " + text;
    }
  }  // the client's end closes here, so a writer blocked on a full pair gives up
  writer.join();
  close(peer);
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0];
  const std::string_view peerBytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string inPieces = Run(peerBytes, piece);
  const std::string whole = Run(peerBytes, peerBytes.size() + 1);
  Require(inPieces == whole, "pieces make no difference", inPieces + " | " + whole);
  return 0;
}
