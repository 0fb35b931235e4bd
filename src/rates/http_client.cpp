#include "rates/detail/http_client.h"

#include "rates/detail/failure_text.h"
#include "text/quote.h"

namespace rates::detail {
namespace {

constexpr int kMaxRedirectReplies = 10;

}  // namespace

std::variant<HttpRequest, Error> NewRequest(std::string method, std::string_view url) {
  auto parsed = ParseRequestUrl(url);
  if (auto* cause = std::get_if<std::string>(&parsed)) return Error{std::move(*cause)};
  return HttpRequest{std::move(method), std::get<RequestUrl>(std::move(parsed)), {}};
}

std::variant<HttpResponse, Error> Send(const HttpRequest& request, const TrustStore& trust,
                                       std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + timeout;
  HttpExchange exchange(trust);

  bool post = request.method == "POST";
  RequestUrl url = request.url;
  const auto fail = [&](const std::string& shownUrl, const std::string& cause) {
    return Error{SendErrorText(request.method, shownUrl, cause)};
  };

  for (int replies = 1;; ++replies) {
    if (url.scheme != "https" && url.scheme != "http") {
      return fail(url.text, "unsupported protocol scheme " + text::QuoteText(url.scheme));
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return fail(url.text, HeadersTimeoutCause());

    ExchangeRequest next;
    next.post = post;
    next.url = url;
    next.headerLines = RequestHeaderLines(request.headers, url.hostHeader, post);
    next.gunzip = ClientAsksForGzip(request.headers);
    next.timeout = left;
    ExchangeResult result = exchange.Perform(next);

    switch (result.kind) {
      case ExchangeResult::Kind::Failed:
        return fail(url.text, result.failure);
      case ExchangeResult::Kind::Reply: {
        HttpResponse response;
        response.status = result.status;
        response.headers = std::move(result.headers);
        response.body = std::move(result.body);
        if (result.bodyError) response.readError = Error{std::move(*result.bodyError)};
        return response;
      }
      case ExchangeResult::Kind::Redirect:
        break;
    }

    auto resolved = ResolveLocation(url, result.location);
    if (auto* cause = std::get_if<std::string>(&resolved)) return fail(url.text, *cause);
    if (replies == kMaxRedirectReplies) {
      return fail(result.location, "stopped after " + std::to_string(kMaxRedirectReplies) + " redirects");
    }
    // 301, 302 and 303 turn the request into a GET; 307 and 308 repeat the method.
    if (result.status == 301 || result.status == 302 || result.status == 303) post = false;
    url = std::get<RequestUrl>(std::move(resolved));
  }
}

}  // namespace rates::detail
