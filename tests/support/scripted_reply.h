#pragma once
// Scripts for the local test server: what it does on one connection, step by step.
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One thing the server does after it has read the request, in script order.
struct ReplyStep {
  enum class Kind {
    Send,   // write `bytes`
    Wait,   // pause for `wait`
    Cut,    // end the connection at once: no TLS close_notify, then a TCP FIN
    Reset,  // end the connection at once with a TCP reset (RST) instead of a FIN
  };
  Kind kind = Kind::Send;
  std::string bytes;
  std::chrono::milliseconds wait{0};
};

// How the server treats one connection. Every connection serves at most one request.
struct Reply {
  enum class Mode {
    Http,         // TLS handshake, read one request, run the steps; ends with close_notify unless cut
    PlainText,    // no TLS: once the client's first bytes arrive, the steps are run on the bare socket
    Alert,        // the handshake fails with the fatal TLS alert `alert`
    CloseAtOnce,  // the connection is closed before anything is read or written
    Stall,        // nothing is ever sent; the connection stays open until the client leaves
  };
  Mode mode = Mode::Http;
  std::vector<ReplyStep> steps;
  int alert = 0;  // TLS alert description number, for Mode::Alert

  Reply& Send(std::string bytes);
  Reply& Wait(std::chrono::milliseconds wait);
  Reply& Cut();
  Reply& Reset();

  static Reply PlainText(std::string bytes);
  static Reply Alert(int description);
  static Reply CloseAtOnce();
  static Reply Stall();
};

// The status line and header block of an HTTP/1.1 reply, ending with the empty line.
std::string ReplyHead(int status, const HeaderList& headers);

// A complete reply: head with a Content-Length for `body` (unless `headers` names one), then the body.
std::string ReplyText(int status, HeaderList headers, std::string_view body);
Reply HttpReply(int status, HeaderList headers, std::string_view body);

// A JSON reply with status 200.
Reply JsonReply(std::string_view json);

// A redirect reply with the given Location and an empty body.
Reply RedirectReply(int status, std::string_view location);

// The chunked transfer coding of `chunks`, with the final zero-size chunk when `complete`.
std::string Chunked(const std::vector<std::string>& chunks, bool complete = true);

// One gzip member holding `data`.
std::string Gzip(std::string_view data);

}  // namespace testsupport
