#pragma once
// One exchange: one HTTP/1.1 request on a connection of its own and its reply, exactly as the client
// puts it on the wire. Following redirects takes a series of exchanges (http_client.h).
#include <string>
#include <vector>

#include "rates/detail/byte_stream.h"
#include "rates/detail/failure.h"
#include "rates/detail/request_url.h"
#include "rates/detail/tls_session.h"
#include "rates/detail/trust_store.h"

namespace rates::detail {

struct ExchangeRequest {
  bool post = true;  // POST without a body, or GET
  RequestUrl url;
  std::vector<std::string> headerLines;  // every header line, in wire order, without line ends
};

struct ExchangeReply {
  int status = 0;
  std::string location;  // a redirect: its first Location as the server wrote it; the body was not read
  std::string body;      // otherwise the body, read to its end and decompressed when it came gzip-encoded

  bool redirect() const { return !location.empty(); }
};

// The request's bytes: request line, header lines, empty line.
std::string RequestBytes(const ExchangeRequest& request);

// Writes the request to `stream`, a connection to the request's server, and reads its reply. A
// failure before the reply head is complete is a failure to send to the request's URL; one after, a
// failure to read.
FailureOr<ExchangeReply> ExchangeOver(ByteStream& stream, const ExchangeRequest& request, const Deadline& deadline);

// The connections of a series of exchanges (a request and its redirects): each looks its host up,
// connects directly (there is no proxy), and for https runs TLS 1.2 or 1.3 without ALPN with the
// given trust store as the only trust. No cookies, no connection kept for a later exchange.
class HttpTransport {
 public:
  explicit HttpTransport(const TrustStore& trust) : tls_(trust) {}

  FailureOr<ExchangeReply> Exchange(const ExchangeRequest& request, const Deadline& deadline);

 private:
  TlsSession tls_;
};

}  // namespace rates::detail
