#pragma once
// Sending the rate request: a series of exchanges (the request and the redirects it is sent on), all
// within one time-out.
#include <chrono>
#include <string>

#include "rates/detail/failure.h"
#include "rates/detail/request_url.h"
#include "rates/detail/trust_store.h"

namespace rates::detail {

// The one request the client makes: a POST without a body to `url` with the fixed headers
// (wire_headers.h).
struct RateRequest {
  RequestUrl url;
  std::string bankSiteOrigin;  // sent as Origin and Referer
};

struct HttpResponse {
  std::string body;  // the whole body, decompressed when it came gzip-encoded
};

// Sends the request and reads the reply, following redirects, all within `timeout` counted from this
// call. A failure before the final reply's headers is a failure to send; one while reading the body,
// a failure to read.
FailureOr<HttpResponse> Send(const RateRequest& request, const TrustStore& trust, std::chrono::milliseconds timeout);

}  // namespace rates::detail
