#pragma once
// Request URLs: parsing one, and resolving a redirect's Location against the URL it came from.
#include <string>
#include <string_view>

#include "rates/detail/failure.h"

namespace rates::detail {

struct RequestUrl {
  std::string text;        // the URL as it is requested and shown in failures
  std::string scheme;      // lower case
  std::string host;        // name or address, IPv6 without brackets
  std::string hostHeader;  // host as written in the URL, with ":port" only when the URL has a port
  std::string port;        // the port connected to: the URL's, or its scheme's default
};

// The URL, or why it is none (the parser's reason alone).
CauseOr<RequestUrl> ParseRequestUrl(std::string_view url);

// `location` resolved against `base`, or why it cannot be ("failed to parse Location header ...").
CauseOr<RequestUrl> ResolveLocation(const RequestUrl& base, std::string_view location);

}  // namespace rates::detail
