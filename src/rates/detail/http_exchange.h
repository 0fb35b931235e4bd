#pragma once
// One HTTP request and its reply over one libcurl transfer, exactly as the client puts it on the wire.
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rates/detail/request_url.h"
#include "rates/detail/tls_session.h"
#include "rates/trust_store.h"

typedef void CURL;

namespace rates::detail {

using ReplyHeaders = std::vector<std::pair<std::string, std::string>>;  // canonical names, in order

struct ExchangeRequest {
  bool post = true;  // POST without a body, or GET
  RequestUrl url;
  std::vector<std::string> headerLines;  // every header line, in wire order, without line ends
  bool gunzip = false;                   // the request asked for gzip, so a gzip reply is decoded
  std::chrono::milliseconds timeout{0};  // what is left of the exchange's time; must be positive
};

struct ExchangeResult {
  enum class Kind {
    Failed,    // no reply headers: `failure` is the cause
    Redirect,  // a redirect status with a Location; its body was not read
    Reply,     // the reply: headers, and the body read to its end or `bodyError`
  };
  Kind kind = Kind::Failed;
  std::string failure;
  int status = 0;
  ReplyHeaders headers;
  std::string location;  // Redirect: the first Location value as the server wrote it
  std::string body;
  std::optional<std::string> bodyError;
};

// Owns one libcurl handle for a series of requests (an exchange and its redirects), set up once: no
// proxy (the proxy variables of the environment are ignored), HTTP/1.1, TLS 1.2 and 1.3 without
// ALPN, the given trust store as the only trust, no cookies, no redirects followed by libcurl, no
// content decoding by libcurl.
class HttpExchange {
 public:
  explicit HttpExchange(const TrustStore& trust);
  ~HttpExchange();
  HttpExchange(const HttpExchange&) = delete;
  HttpExchange& operator=(const HttpExchange&) = delete;

  ExchangeResult Perform(const ExchangeRequest& request);

 private:
  TlsSession tls_;  // declared first: connections that libcurl keeps call into it until the handle is gone
  CURL* curl_ = nullptr;
};

}  // namespace rates::detail
