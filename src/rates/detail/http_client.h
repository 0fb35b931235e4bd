#pragma once
// An HTTP request as GetLatest builds it, and sending it: a series of exchanges (the request and the
// redirects it is sent on), all within one time-out.
#include <chrono>
#include <string>
#include <string_view>

#include "rates/detail/request_url.h"
#include "rates/detail/result.h"
#include "rates/detail/trust_store.h"
#include "rates/detail/wire_headers.h"

namespace rates::detail {

struct HttpRequest {
  std::string method;  // "POST" or "GET"; never with a body
  RequestUrl url;
  HeaderMap headers;
};

struct HttpResponse {
  std::string body;  // the whole body, decompressed when it came gzip-encoded
};

// A request without a body; fails only for a URL that cannot be parsed.
Result<HttpRequest> NewRequest(std::string method, std::string_view url);

// Sends the request and reads the reply, following redirects, all within `timeout` counted from this
// call. A failure before the final reply's headers is in the form `Post "<url>": <cause>`; a failure
// while reading the body is the read error as it stands.
Result<HttpResponse> Send(const HttpRequest& request, const TrustStore& trust, std::chrono::milliseconds timeout);

}  // namespace rates::detail
