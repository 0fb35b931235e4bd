#pragma once
// An HTTP request as GetLatest builds it, and sending it: one exchange, redirects and time-out included.
#include <chrono>
#include <optional>
#include <string>
#include <variant>

#include "rates/detail/http_exchange.h"
#include "rates/records.h"
#include "rates/detail/request_url.h"
#include "rates/trust_store.h"
#include "rates/detail/wire_headers.h"

namespace rates::detail {

struct HttpRequest {
  std::string method;  // "POST" or "GET"; never with a body
  RequestUrl url;
  HeaderMap headers;
};

struct HttpResponse {
  int status = 0;
  ReplyHeaders headers;
  std::string body;                // the whole body, decompressed when it came gzip-encoded
  std::optional<Error> readError;  // set when the body could not be read to its end
};

// A request without a body; fails only for a URL that cannot be parsed.
std::variant<HttpRequest, Error> NewRequest(std::string method, std::string_view url);

// Sends the request and reads the reply, following redirects, all within `timeout` counted from this
// call. A failure before the final reply's headers comes back as the error, in the form
// `Post "<url>": <cause>`; a failure while reading the body comes back in readError, unwrapped.
std::variant<HttpResponse, Error> Send(const HttpRequest& request, const TrustStore& trust,
                                       std::chrono::milliseconds timeout);

}  // namespace rates::detail
