/*
 * Sends the rate request through one transport and follows redirects, all under a single deadline
 * set at the start, so each later hop gets only the time that is left. Each round checks the
 * scheme and the deadline, builds the header lines for the current host and method, and exchanges.
 * The first reply that is not a redirect ends the loop with its body.
 */
#include "rates/detail/http_client.h"

#include "rates/detail/failure_text.h"
#include "rates/detail/http_exchange.h"
#include "rates/detail/wire_headers.h"

namespace rates::detail {
namespace {

constexpr int kMaxRedirectReplies = 10;

}  // namespace

FailureOr<HttpResponse> Send(const RateRequest& request, const TrustStore& trust, std::chrono::milliseconds timeout) {
  const Deadline deadline = Deadline::After(timeout);
  HttpTransport transport(trust);

  ExchangeRequest next;
  next.post = true;
  next.url = request.url;
  for (int replies = 1;; ++replies) {
    if (next.url.scheme != "https" && next.url.scheme != "http") {
      return Failure::Send(next.url.text, UnsupportedSchemeCause(next.url.scheme));
    }
    if (deadline.passed()) return Failure::Send(next.url.text, HeadersTimeoutCause());
    // Header lines are built anew on each hop because a redirect may change the host and the
    // method.
    next.headerLines = RequestHeaderLines(next.url.hostHeader, next.post, request.bankSiteOrigin);

    auto exchanged = transport.Exchange(next, deadline);
    if (!exchanged.ok()) return std::move(exchanged).error();
    ExchangeReply& reply = exchanged.value();
    if (!reply.redirect()) return HttpResponse{std::move(reply.body)};

    auto resolved = ResolveLocation(next.url, reply.location);
    if (!resolved.ok()) return Failure::Send(next.url.text, std::move(resolved).error());
    // The limit is checked after resolving, so a bad Location is reported first; with a limit of
    // 10, a tenth reply that is still a redirect fails, so at most nine redirects are followed.
    if (replies == kMaxRedirectReplies) {
      return Failure::Send(reply.location, RedirectLimitCause(kMaxRedirectReplies));
    }
    // 301, 302 and 303 turn the request into a GET; 307 and 308 repeat the method.
    if (reply.status == 301 || reply.status == 302 || reply.status == 303) next.post = false;
    next.url = std::move(resolved).value();
  }
}

}  // namespace rates::detail
