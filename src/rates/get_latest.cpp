#include <string>
#include <utility>

#include "rates/detail/http_client.h"
#include "rates/detail/rate_client_impl.h"
#include "reply/decode.h"

namespace rates {
namespace {

constexpr char kPath[] = "/exchanges/ns/getLatest";

struct HeaderSetting {
  const char* name;
  std::string value;
};

// The headers of a browser's call from the bank's web site, in the order they are set. There is no
// Content-Length among them: the client writes "Content-Length: 0" itself for a POST without a body.
std::vector<HeaderSetting> RequestHeaders(const ServiceSettings& settings) {
  return {
      {"Accept", "*/*"},
      {"Accept-Language", "zh-CN,zh;q=0.9,en;q=0.8,en-GB;q=0.7,en-US;q=0.6"},
      {"Connection", "keep-alive"},
      {"DNT", "1"},
      {"Origin", settings.bankSiteOrigin},
      {"Referer", settings.bankSiteOrigin + "/"},
      {"Sec-Fetch-Dest", "empty"},
      {"Sec-Fetch-Mode", "cors"},
      {"Sec-Fetch-Site", "same-site"},
      {"User-Agent",
       "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/116.0.0.0 "
       "Safari/537.36 Edg/116.0.1938.76"},
      {"sec-ch-ua", R"("Chromium";v="116", "Not)A;Brand";v="24", "Microsoft Edge";v="116")"},
      {"sec-ch-ua-mobile", "?0"},
      {"sec-ch-ua-platform", R"("Windows")"},
      {"Content-Type", "application/json"},
  };
}

}  // namespace

RatesOrError GetLatest(const RateClient& client) {
  const ServiceSettings& settings = client.settings();
  auto created = detail::NewRequest("POST", "https://" + settings.rateServiceHost + kPath);
  if (const Error* error = detail::FailureOf(created)) return *error;
  detail::HttpRequest& request = std::get<detail::HttpRequest>(created);
  for (auto& header : RequestHeaders(settings)) request.headers.Set(header.name, std::move(header.value));

  // The reply has been read whole (or its read failed) and its connection is the sender's; nothing
  // is left open here.
  auto sent = detail::Send(request, TrustOf(client), settings.timeout);
  if (const Error* error = detail::FailureOf(sent)) return *error;
  const std::string& body = std::get<detail::HttpResponse>(sent).body;

  auto decoded = reply::Decode(body);
  if (!decoded.ok()) return Error{std::move(decoded).error().text};
  reply::GetLatestBody& envelope = decoded.value();
  if (envelope.Code != 0) return Error{"resp code is " + std::to_string(envelope.Code) + ", body is " + body};
  return std::move(envelope.Data);
}

}  // namespace rates
