#include "rates/detail/http_client.h"

#include "rates/detail/failure_text.h"
#include "rates/detail/http_exchange.h"

namespace rates::detail {
namespace {

constexpr int kMaxRedirectReplies = 10;

}  // namespace

Result<HttpRequest> NewRequest(std::string method, std::string_view url) {
  auto parsed = ParseRequestUrl(url);
  if (const Error* error = FailureOf(parsed)) return *error;
  return HttpRequest{std::move(method), std::get<RequestUrl>(std::move(parsed)), {}};
}

Result<HttpResponse> Send(const HttpRequest& request, const TrustStore& trust, std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + timeout;
  HttpTransport transport(trust);
  const auto fail = [&](std::string_view shownUrl, std::string_view cause) {
    return Error{SendErrorText(request.method, shownUrl, cause)};
  };

  ExchangeRequest next;
  next.post = request.method == "POST";
  next.shownMethod = request.method;
  next.url = request.url;
  next.gunzip = ClientAsksForGzip(request.headers);
  for (int replies = 1;; ++replies) {
    if (next.url.scheme != "https" && next.url.scheme != "http") {
      return fail(next.url.text, UnsupportedSchemeCause(next.url.scheme));
    }
    next.timeout = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (next.timeout.count() <= 0) return fail(next.url.text, HeadersTimeoutCause());
    next.headerLines = RequestHeaderLines(request.headers, next.url.hostHeader, next.post);

    auto exchanged = transport.Exchange(next);
    if (const Error* error = FailureOf(exchanged)) return *error;
    ExchangeReply& reply = std::get<ExchangeReply>(exchanged);
    if (!reply.redirect()) return HttpResponse{std::move(reply.body)};

    auto resolved = ResolveLocation(next.url, reply.location);
    if (const Error* cause = FailureOf(resolved)) return fail(next.url.text, cause->text);
    if (replies == kMaxRedirectReplies) return fail(reply.location, RedirectLimitCause(kMaxRedirectReplies));
    // 301, 302 and 303 turn the request into a GET; 307 and 308 repeat the method.
    if (reply.status == 301 || reply.status == 302 || reply.status == 303) next.post = false;
    next.url = std::get<RequestUrl>(std::move(resolved));
  }
}

}  // namespace rates::detail
