#pragma once
// Request headers: one value per canonical name, and the header lines in the order they are sent.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace rates::detail {

// "sec-ch-ua" -> "Sec-Ch-Ua", "DNT" -> "Dnt": the first letter and each letter after a hyphen in upper
// case, the others in lower case. A name with a byte that may not stand in a header name is kept as it is.
std::string CanonicalHeaderName(std::string_view name);

// Header values of a request, kept under canonical names in byte order of the names.
class HeaderMap {
 public:
  // Stores `value` as the only value of `name`, replacing any earlier one.
  void Set(std::string_view name, std::string value);
  // The value of `name` in any spelling, or null.
  const std::string* Find(std::string_view name) const;
  const std::map<std::string, std::string>& entries() const { return values_; }

 private:
  std::map<std::string, std::string> values_;
};

// Whether the client asks for gzip by itself, and so decodes it: only when the request names no
// Accept-Encoding (nor a Range) of its own.
bool ClientAsksForGzip(const HeaderMap& headers);

// The header lines of a request, without line ends: Host, User-Agent, then "Content-Length: 0" for a
// POST without a body, then the remaining set headers in name order, then "Accept-Encoding: gzip"
// when the client asks for it. A Content-Length, Transfer-Encoding or Trailer of the map is never sent.
std::vector<std::string> RequestHeaderLines(const HeaderMap& headers, std::string_view hostHeader,
                                            bool postWithoutBody);

}  // namespace rates::detail
