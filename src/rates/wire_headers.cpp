#include "rates/detail/wire_headers.h"

#include <cstring>
#include <utility>

#include "text/ascii.h"

namespace rates::detail {
namespace {

// The bytes allowed in a header name (an HTTP token).
bool IsTokenByte(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// Headers the client writes from the request itself, never from the map.
bool WrittenByClient(const std::string& canonical) {
  return canonical == "Host" || canonical == "User-Agent" || canonical == "Content-Length" ||
         canonical == "Transfer-Encoding" || canonical == "Trailer";
}

}  // namespace

std::string CanonicalHeaderName(std::string_view name) {
  for (char c : name) {
    if (!IsTokenByte(static_cast<unsigned char>(c))) return std::string(name);
  }
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    c = upper ? text::AsciiUpper(c) : text::AsciiLower(c);
    upper = c == '-';
  }
  return out;
}

void HeaderMap::Set(std::string_view name, std::string value) { values_[CanonicalHeaderName(name)] = std::move(value); }

const std::string* HeaderMap::Find(std::string_view name) const {
  const auto it = values_.find(CanonicalHeaderName(name));
  return it == values_.end() ? nullptr : &it->second;
}

bool ClientAsksForGzip(const HeaderMap& headers) {
  return headers.Find("Accept-Encoding") == nullptr && headers.Find("Range") == nullptr;
}

std::vector<std::string> RequestHeaderLines(const HeaderMap& headers, std::string_view hostHeader,
                                            bool postWithoutBody) {
  std::vector<std::string> lines;
  lines.push_back("Host: " + std::string(hostHeader));
  if (const std::string* agent = headers.Find("User-Agent")) lines.push_back("User-Agent: " + *agent);
  if (postWithoutBody) lines.emplace_back("Content-Length: 0");
  for (const auto& [name, value] : headers.entries()) {
    if (WrittenByClient(name)) continue;
    std::string line = name;
    line.append(": ").append(value);
    lines.push_back(std::move(line));
  }
  if (ClientAsksForGzip(headers)) lines.emplace_back("Accept-Encoding: gzip");
  return lines;
}

}  // namespace rates::detail
