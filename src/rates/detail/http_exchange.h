#pragma once
// One exchange: one HTTP request and its reply, over one libcurl transfer, exactly as the client puts
// it on the wire. Following redirects takes a series of exchanges (http_client.h).
#include <chrono>
#include <string>
#include <vector>

#include "rates/detail/failure.h"
#include "rates/detail/request_url.h"
#include "rates/detail/tls_session.h"
#include "rates/detail/trust_store.h"

typedef void CURL;

namespace rates::detail {

struct ExchangeRequest {
  bool post = true;  // POST without a body, or GET
  RequestUrl url;
  std::vector<std::string> headerLines;  // every header line, in wire order, without line ends
  std::chrono::milliseconds timeout{0};  // what is left of the series' time; must be positive
};

struct ExchangeReply {
  int status = 0;
  std::string location;  // a redirect: its first Location as the server wrote it; the body was not read
  std::string body;      // otherwise the body, read to its end and decompressed when it came gzip-encoded

  bool redirect() const { return !location.empty(); }
};

// Owns one libcurl handle for a series of exchanges (a request and its redirects), set up for each:
// no proxy (the proxy variables of the environment are ignored), HTTP/1.1, TLS 1.2 and 1.3 without
// ALPN, the given trust store as the only trust, no cookies, no redirects followed by libcurl, no
// content decoding by libcurl (the request asks for gzip itself, and a gzip reply is decoded here).
class HttpTransport {
 public:
  explicit HttpTransport(const TrustStore& trust);
  ~HttpTransport();
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;

  // Sends the request and reads its reply. A failure before the reply headers are complete is a
  // failure to send to the request's URL; one after, a failure to read.
  FailureOr<ExchangeReply> Exchange(const ExchangeRequest& request);

 private:
  // Connections that libcurl keeps call into the session until the handle is gone; ~HttpTransport
  // cleans the handle up in its body, before any member is destroyed.
  TlsSession tls_;
  CURL* curl_ = nullptr;
};

}  // namespace rates::detail
