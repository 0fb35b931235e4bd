#pragma once
// The header lines of the rate request.
#include <string>
#include <string_view>
#include <vector>

namespace rates::detail {

// The header lines of the rate request to `hostHeader`, without line ends, in the order they are sent
// (see wire_headers.cpp). `post` for a POST, which has no body; a redirect may turn it into a GET.
// `bankSiteOrigin` is sent as Origin and, with a slash, as Referer.
std::vector<std::string> RequestHeaderLines(std::string_view hostHeader, bool post, std::string_view bankSiteOrigin);

}  // namespace rates::detail
