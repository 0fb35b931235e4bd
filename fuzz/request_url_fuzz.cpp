// libFuzzer target for resolving a redirect's Location against the URL of the request it answered.
//
// Input: a byte that chooses the first request URL, then Location values separated by line feeds.
// Each is resolved against the URL the one before it gave, as a chain of redirects is followed (a
// failure leaves the URL as it was).
// Properties:
// - A resolved URL parses again to itself: the same text and every part the connection is given.
// - Its text holds no space, control or DEL byte; its request target starts with "/" and holds
//   nothing but printable ASCII (no space, CR, LF or NUL), and never the fragment.
// - The host forms are ASCII names or IPv6 addresses without spaces or controls; the server name is
//   the looked-up name without its trailing dot; the Host header starts with the host.
// - A Location without a scheme keeps the request's scheme; one that is not a network-path
//   reference ("//host") keeps the request's host and port as well, and a fragment-only one the
//   request target too.
// - A Location with a scheme gives that scheme; one that parses as a URL on its own resolves to
//   that URL, whatever the base.
// - A failure names the Location ("failed to parse Location header \"...\": ...") on one line that
//   shows plainly.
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
    "http://a/b/c/d;p?q",
    "https://rates.test.:8443/final",
};

bool IsSchemeByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') || c == '+' || c == '-' || c == '.';
}

// The scheme a Location names (lower-cased): a letter and a run of scheme bytes before its first ":",
// when that run starts the Location. Empty when it names none.
std::string SchemeOf(std::string_view location) {
  std::size_t i = 0;
  while (i < location.size() && IsSchemeByte(location[i])) ++i;
  if (i == 0 || i >= location.size() || location[i] != ':') return {};
  const auto first = static_cast<unsigned char>(location[0] | 0x20);
  if (first < 'a' || first > 'z') return {};
  return text::AsciiLowered(std::string(location.substr(0, i)));
}

RequestUrl ParsedBase(std::string_view text) {
  auto parsed = ParseRequestUrl(text);
  Require(parsed.ok(), "a base URL does not parse", text);
  return std::move(parsed).value();
}

bool AllBytes(std::string_view text, bool (*allowed)(unsigned char)) {
  for (const char c : text) {
    if (!allowed(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool IsVisibleAscii(unsigned char b) { return b > 0x20 && b < 0x7F; }
bool IsNotControl(unsigned char b) { return b > 0x20 && b != 0x7F; }

bool SameUrl(const RequestUrl& a, const RequestUrl& b) {
  return a.text == b.text && a.scheme == b.scheme && a.host == b.host && a.serverName == b.serverName &&
         a.hostHeader == b.hostHeader && a.port == b.port && a.target == b.target;
}

std::string Described(const RequestUrl& url) {
  return url.text + " (host " + url.host + ", server name " + url.serverName + ", Host " + url.hostHeader + ", port " +
         url.port + ", target " + url.target + ")";
}

void CheckResolved(const RequestUrl& base, std::string_view location, const RequestUrl& url) {
  const std::string shown = base.text + " + " + std::string(location) + " -> " + Described(url);
  Require(AllBytes(url.text, IsNotControl), "a resolved URL holds a space, control or DEL byte", shown);
  Require(url.target.starts_with('/') && AllBytes(url.target, IsVisibleAscii),
          "a request target is not printable ASCII starting with /", shown);
  Require(url.target.find('#') == std::string::npos, "a request target holds a fragment", shown);
  Require(!url.host.empty() && AllBytes(url.host, IsVisibleAscii) && AllBytes(url.hostHeader, IsVisibleAscii),
          "a host is empty or not printable ASCII", shown);
  const bool trailingDot = url.host.ends_with('.');
  Require(url.serverName == (trailingDot ? url.host.substr(0, url.host.size() - 1) : url.host) &&
              !url.serverName.empty() && !url.serverName.ends_with('.'),
          "the server name is not the host without its trailing dot", shown);
  Require(url.hostHeader.starts_with(url.host) || url.hostHeader.starts_with("[" + url.host + "]"),
          "the Host header does not start with the host", shown);
  Require(!url.scheme.empty() && url.scheme == text::AsciiLowered(url.scheme), "a resolved scheme is not lower case",
          shown);
  Require((url.scheme != "https" && url.scheme != "http") || !url.port.empty(), "an HTTP URL has no port", shown);

  auto again = ParseRequestUrl(url.text);
  Require(again.ok(), "a resolved URL does not parse again", shown + (again.ok() ? "" : " : " + again.error().text));
  Require(SameUrl(again.value(), url), "a resolved URL parses again to another URL",
          shown + "; again " + Described(again.value()));

  const std::string scheme = SchemeOf(location);
  if (!scheme.empty()) {
    Require(url.scheme == scheme, "the resolved scheme is not the Location's", shown);
    return;
  }
  Require(url.scheme == base.scheme, "a Location without a scheme changed the scheme", shown);
  if (!location.starts_with("//")) {
    Require(url.host == base.host && url.hostHeader == base.hostHeader && url.port == base.port,
            "a relative Location changed the host", shown);
  }
  if (location.starts_with('#')) {
    Require(url.target == base.target, "a fragment-only Location changed the request target", shown);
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
    auto own = ParseRequestUrl(location);
    if (!resolved.ok()) {
      const std::string& text = resolved.error().text;
      Require(text.rfind("failed to parse Location header \"", 0) == 0, "a failure does not name the Location", text);
      Require(fuzz::ShowsPlainly(text), "a failure text does not show plainly", text);
      Require(!own.ok(), "a URL that parses on its own does not resolve", location);
    } else {
      CheckResolved(url, location, resolved.value());
      if (own.ok()) {
        Require(SameUrl(own.value(), resolved.value()), "a URL resolves to another than itself",
                std::string(location) + " -> " + Described(resolved.value()) + "; alone " + Described(own.value()));
      }
      url = std::move(resolved).value();
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return 0;
}
