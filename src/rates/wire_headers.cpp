#include "rates/detail/wire_headers.h"

namespace rates::detail {

// The headers of a browser's call from the bank's web site, written the way the client has always sent
// them: Host, User-Agent and the Content-Length of a POST without a body first, then the others with
// their names in canonical case and in name order, then Accept-Encoding, since the client asks for
// gzip by itself and decodes it.
std::vector<std::string> RequestHeaderLines(std::string_view hostHeader, bool post, std::string_view bankSiteOrigin) {
  std::vector<std::string> lines;
  lines.push_back("Host: " + std::string(hostHeader));
  lines.emplace_back(
      "User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
      "Chrome/116.0.0.0 Safari/537.36 Edg/116.0.1938.76");
  if (post) lines.emplace_back("Content-Length: 0");
  lines.emplace_back("Accept: */*");
  lines.emplace_back("Accept-Language: zh-CN,zh;q=0.9,en;q=0.8,en-GB;q=0.7,en-US;q=0.6");
  lines.emplace_back("Connection: keep-alive");
  lines.emplace_back("Content-Type: application/json");
  lines.emplace_back("Dnt: 1");
  lines.push_back("Origin: " + std::string(bankSiteOrigin));
  lines.push_back("Referer: " + std::string(bankSiteOrigin) + "/");
  lines.emplace_back(R"(Sec-Ch-Ua: "Chromium";v="116", "Not)A;Brand";v="24", "Microsoft Edge";v="116")");
  lines.emplace_back("Sec-Ch-Ua-Mobile: ?0");
  lines.emplace_back(R"(Sec-Ch-Ua-Platform: "Windows")");
  lines.emplace_back("Sec-Fetch-Dest: empty");
  lines.emplace_back("Sec-Fetch-Mode: cors");
  lines.emplace_back("Sec-Fetch-Site: same-site");
  lines.emplace_back("Accept-Encoding: gzip");
  return lines;
}

}  // namespace rates::detail
