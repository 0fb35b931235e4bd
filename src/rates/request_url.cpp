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

CauseOr<RequestUrl> Describe(CURLU* url, std::string urlText) {
  RequestUrl out;
  out.text = std::move(urlText);
  out.scheme = text::AsciiLowered(Part(url, CURLUPART_SCHEME));
  const std::string host = Part(url, CURLUPART_HOST);
  if (host.empty()) return Cause{MissingHostCause()};
  // A host with a control, format or separator character, or bytes that are not UTF-8, is no name
  // any resolver knows; refused here, before a libcurl with IDN support would refuse it differently.
  if (text::EscapeText(host) != host) return Cause{UrlFaultCause(CURLUE_BAD_HOSTNAME)};
  out.hostHeader = host;
  const std::string port = Part(url, CURLUPART_PORT);  // empty when the URL names no port
  if (!port.empty()) out.hostHeader += ":" + port;
  out.port = Part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  out.host = host.size() >= 2 && host.front() == '[' && host.back() == ']' ? host.substr(1, host.size() - 2) : host;
  return out;
}

// The URL that `text` names, as libcurl reads it when it is requested.
CauseOr<RequestUrl> ParseText(std::string text) {
  UrlHandle handle(curl_url(), curl_url_cleanup);
  const CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), kParseFlags);
  if (rc != CURLUE_OK) return Cause{UrlFaultCause(rc)};
  return Describe(handle.get(), std::move(text));
}

}  // namespace

CauseOr<RequestUrl> ParseRequestUrl(std::string_view url) { return ParseText(std::string(url)); }

// The parts are taken from the resolved text parsed afresh, not from the handle that resolved it: that
// handle can hold a host its own text does not give back (a '%' in the host of a "//host" reference),
// and the host checked in the handshake and sent as Host must be the one the text connects to.
CauseOr<RequestUrl> ResolveLocation(const RequestUrl& base, std::string_view location) {
  const std::string loc(location);
  UrlHandle handle(curl_url(), curl_url_cleanup);
  CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, base.text.c_str(), kParseFlags);
  if (rc == CURLUE_OK) rc = curl_url_set(handle.get(), CURLUPART_URL, loc.c_str(), kParseFlags);
  CauseOr<RequestUrl> resolved =
      rc == CURLUE_OK ? ParseText(Part(handle.get(), CURLUPART_URL)) : Cause{UrlFaultCause(rc)};
  if (!resolved.ok()) return Cause{LocationFaultCause(loc, resolved.error().text)};
  return resolved;
}

}  // namespace rates::detail
