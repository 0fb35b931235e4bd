#pragma once
// Request URLs: parsing one, and resolving a redirect's Location against the URL it came from, both
// as RFC 3986 reads a URI reference (section 3) and resolves it (section 5).
#include <string>
#include <string_view>

#include "rates/detail/failure.h"

namespace rates::detail {

struct RequestUrl {
  // The URL as it is requested and shown in failures: the resolved components, the scheme in lower
  // case, the port in decimal (left out when empty), the path free of dot segments, and every byte
  // that may not stand in a path, query or fragment percent-encoded. The host and the userinfo stay
  // as written (the password is masked where the URL is shown).
  std::string text;
  std::string scheme;      // lower case
  std::string host;        // the name to look up, as ASCII (A-labels), a trailing dot kept; IPv6 without brackets
  std::string serverName;  // the name the certificate must hold and the handshake names: `host` without a trailing dot
  std::string hostHeader;  // `host` (IPv6 in brackets), with ":port" only when the URL names a port
  std::string port;        // the port connected to: the URL's, or 443 or 80 by the scheme (empty for other schemes)
  std::string target;      // the request target: the path ("/" when empty) and "?query"; never a fragment
};

// The URL, or why it is none (the parser's reason alone).
CauseOr<RequestUrl> ParseRequestUrl(std::string_view url);

// `location` resolved against `base`, or why it cannot be ("failed to parse Location header ...").
CauseOr<RequestUrl> ResolveLocation(const RequestUrl& base, std::string_view location);

}  // namespace rates::detail
