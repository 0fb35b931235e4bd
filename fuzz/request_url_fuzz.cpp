// libFuzzer target for resolving a redirect's Location against the URL of the request it answered.
//
// Input: a byte that chooses the first request URL, then Location values separated by line feeds.
// Each is resolved against the URL the one before it gave, as a chain of redirects is followed (a
// failure leaves the URL as it was).
// Properties:
// - A resolved URL is one that parses again to the same text, scheme, host and Host header; its scheme
//   is in lower case, it has a host, and it holds no space, control or DEL byte (it goes on the wire).
// - A Location without a scheme keeps the request's scheme; one that is not a network-path
//   reference ("//host") either keeps the request's host and port as well.
// - A Location with a scheme gives that scheme.
// - A failure names the Location ("failed to parse Location header \"...\": ...") and shows plainly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "rates/detail/request_url.h"
#include "text/ascii.h"

namespace {

using fuzz::Require;
using rates::detail::ParseRequestUrl;
using rates::detail::RequestUrl;
using rates::detail::ResolveLocation;

constexpr std::string_view kBases[] = {
    "https://papi.icbc.com.cn/exchanges/ns/getLatest",
    "https://127.0.0.1:18502/exchanges/ns/getLatest?x=1#top",
    "http://[::1]:8080/a/b/c",
    "https://user:secret@localhost/dir/file",
    "https://xn--fiqs8s.example/%E4%B8%AD/",
};

bool IsSchemeByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') || c == '+' || c == '-' || c == '.';
}

// The scheme a Location names (lower-cased): the run of scheme bytes before its first ":", when
// that run starts the Location. Empty when it names none. Like libcurl, a run longer than 40 bytes
// is taken for part of a relative path (no real scheme comes near that).
std::string SchemeOf(std::string_view location) {
  constexpr std::size_t kMaxSchemeBytes = 40;
  std::size_t i = 0;
  while (i < location.size() && IsSchemeByte(location[i])) ++i;
  if (i == 0 || i > kMaxSchemeBytes || i >= location.size() || location[i] != ':') return {};
  return text::AsciiLowered(std::string(location.substr(0, i)));
}

RequestUrl ParsedBase(std::string_view text) {
  auto parsed = ParseRequestUrl(text);
  Require(parsed.ok(), "a base URL does not parse", text);
  return std::move(parsed).value();
}

void CheckResolved(const RequestUrl& base, std::string_view location, const RequestUrl& url) {
  const std::string shown = base.text + " + " + std::string(location) + " -> " + url.text;
  for (const char c : url.text) {
    const auto b = static_cast<unsigned char>(c);
    Require(b > 0x20 && b != 0x7F, "a resolved URL holds a space, control or DEL byte", shown);
  }
  Require(!url.host.empty() && !url.hostHeader.empty(), "a resolved URL has no host", shown);
  Require(!url.scheme.empty() && url.scheme == text::AsciiLowered(url.scheme), "a resolved scheme is not lower case",
          shown);
  auto again = ParseRequestUrl(url.text);
  Require(again.ok(), "a resolved URL does not parse again", shown + (again.ok() ? "" : " : " + again.error().text));
  const RequestUrl& reparsed = again.value();
  Require(reparsed.text == url.text && reparsed.scheme == url.scheme && reparsed.host == url.host &&
              reparsed.hostHeader == url.hostHeader,
          "a resolved URL parses again to another URL",
          shown + " (host " + url.host + ", Host " + url.hostHeader + "; again " + reparsed.text + ", host " +
              reparsed.host + ", Host " + reparsed.hostHeader + ")");

  const std::string scheme = SchemeOf(location);
  if (!scheme.empty()) {
    Require(url.scheme == scheme, "the resolved scheme is not the Location's", shown);
    return;
  }
  Require(url.scheme == base.scheme, "a Location without a scheme changed the scheme", shown);
  if (!location.starts_with("//")) {
    Require(url.host == base.host && url.hostHeader == base.hostHeader, "a relative Location changed the host", shown);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  RequestUrl url = ParsedBase(kBases[input.Byte() % (sizeof kBases / sizeof kBases[0])]);
  std::string_view rest = input.Rest();
  for (int hop = 0; hop < 10; ++hop) {
    const std::size_t end = rest.find('\n');
    const std::string_view location = rest.substr(0, end);
    auto resolved = ResolveLocation(url, location);
    if (!resolved.ok()) {
      const std::string& text = resolved.error().text;
      Require(text.rfind("failed to parse Location header \"", 0) == 0, "a failure does not name the Location", text);
      Require(fuzz::ShowsPlainly(text), "a failure text does not show plainly", text);
    } else {
      CheckResolved(url, location, resolved.value());
      url = std::move(resolved).value();
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return 0;
}
