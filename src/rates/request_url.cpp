#include "rates/detail/request_url.h"

#include <curl/curl.h>

#include <memory>

#include "rates/detail/failure_text.h"
#include "text/ascii.h"
#include "text/quote.h"

namespace rates::detail {
namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// Schemes are checked when the request is sent, so any scheme parses here.
constexpr unsigned kParseFlags = CURLU_NON_SUPPORT_SCHEME;

std::string Part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, flags) != CURLUE_OK || value == nullptr) return {};
  std::string out(value);
  curl_free(value);
  return out;
}

Result<RequestUrl> Describe(CURLU* url, std::string urlText) {
  RequestUrl out;
  out.text = std::move(urlText);
  out.scheme = text::AsciiLowered(Part(url, CURLUPART_SCHEME));
  const std::string host = Part(url, CURLUPART_HOST);
  if (host.empty()) return Error{MissingHostCause()};
  // A host with a control, format or separator character, or bytes that are not UTF-8, is no name
  // any resolver knows; refused here, before a libcurl with IDN support would refuse it differently.
  if (text::EscapeText(host) != host) return Error{UrlFaultText(CURLUE_BAD_HOSTNAME)};
  out.hostHeader = host;
  const std::string port = Part(url, CURLUPART_PORT);  // empty when the URL names no port
  if (!port.empty()) out.hostHeader += ":" + port;
  out.port = Part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  out.host = host.size() >= 2 && host.front() == '[' && host.back() == ']' ? host.substr(1, host.size() - 2) : host;
  return out;
}

// The URL that `text` names, as libcurl reads it when it is requested.
Result<RequestUrl> ParseText(std::string text) {
  UrlHandle handle(curl_url(), curl_url_cleanup);
  const CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), kParseFlags);
  if (rc != CURLUE_OK) return Error{UrlFaultText(rc)};
  return Describe(handle.get(), std::move(text));
}

}  // namespace

Result<RequestUrl> ParseRequestUrl(std::string_view url) {
  const std::string text(url);
  Result<RequestUrl> parsed = ParseText(text);
  if (auto* reason = FailureOf(parsed)) return Error{RequestUrlFaultText(text, reason->text)};
  return parsed;
}

// The parts are taken from the resolved text parsed afresh, not from the handle that resolved it: that
// handle can hold a host its own text does not give back (a '%' in the host of a "//host" reference),
// and the host checked in the handshake and sent as Host must be the one the text connects to.
Result<RequestUrl> ResolveLocation(const RequestUrl& base, std::string_view location) {
  const std::string loc(location);
  UrlHandle handle(curl_url(), curl_url_cleanup);
  CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, base.text.c_str(), kParseFlags);
  if (rc == CURLUE_OK) rc = curl_url_set(handle.get(), CURLUPART_URL, loc.c_str(), kParseFlags);
  Result<RequestUrl> resolved =
      rc == CURLUE_OK ? ParseText(Part(handle.get(), CURLUPART_URL)) : Error{UrlFaultText(rc)};
  if (auto* reason = FailureOf(resolved)) return Error{LocationFaultCause(loc, reason->text)};
  return resolved;
}

}  // namespace rates::detail
