#include <new>
#include <string>
#include <utility>
#include <vector>

#include "rates/detail/failure_text.h"
#include "rates/detail/http_client.h"
#include "rates/detail/rate_client_impl.h"
#include "reply/decode.h"

namespace rates {
namespace {

constexpr char kPath[] = "/exchanges/ns/getLatest";

detail::FailureOr<std::vector<reply::GetLatestData>> Fetch(const RateClient& client) {
  using detail::Failure;
  const ServiceSettings& settings = client.settings();
  const std::string url = "https://" + settings.rateServiceHost + kPath;
  auto parsed = detail::ParseRequestUrl(url);
  if (!parsed.ok()) return Failure::Url(url, std::move(parsed).error());

  // The reply has been read whole (or its read failed) and its connection is the sender's; nothing
  // is left open here.
  auto sent = detail::Send({std::move(parsed).value(), settings.bankSiteOrigin}, TrustOf(client), settings.timeout);
  if (!sent.ok()) return std::move(sent).error();
  std::string& body = sent.value().body;

  auto decoded = reply::Decode(body);
  if (!decoded.ok()) return Failure::Decode(std::move(decoded).error().text);
  reply::GetLatestBody& envelope = decoded.value();
  if (envelope.Code != 0) return Failure::Code(envelope.Code, std::move(body));
  return std::move(envelope.Data);
}

}  // namespace

result::Result<std::vector<reply::GetLatestData>, Error> GetLatest(const RateClient& client) {
  // A reply within every bound may still decode into more than the process is allowed: running out
  // of memory anywhere in the fetch is a failed fetch like the others. Unwinding has freed what the
  // fetch held by the time the text is made.
  try {
    auto fetched = Fetch(client);
    if (!fetched.ok()) return Error{detail::FailureText(fetched.error())};
    return std::move(fetched).value();
  } catch (const std::bad_alloc&) {
    return OutOfMemoryError();
  }
}

Error OutOfMemoryError() { return Error{detail::OutOfMemoryCause().text}; }

}  // namespace rates
