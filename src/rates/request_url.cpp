#include "rates/detail/request_url.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "rates/detail/failure_text.h"
#include "rates/detail/idna.h"
#include "text/ascii.h"
#include "text/quote.h"

namespace rates::detail {
namespace {

constexpr char kBadHostCharacter[] = "invalid character in host name";
constexpr char kBadIpv6Host[] = "invalid IPv6 host";
constexpr char kBadPort[] = "invalid port after host";
constexpr char kNoScheme[] = "missing protocol scheme";
constexpr char kBadScheme[] = "invalid protocol scheme";
constexpr char kBadEscape[] = "invalid URL escape";
constexpr char kBadUserinfo[] = "invalid userinfo";

constexpr std::string_view kPathDelimiters = ":@/";    // what a path may hold besides unreserved and sub-delims
constexpr std::string_view kQueryDelimiters = ":@/?";  // a query or fragment

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsUnreserved(char c) { return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool IsSubDelim(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }

int HexValue(char c) { return IsDigit(c) ? c - '0' : (text::AsciiLower(c) - 'a' + 10); }

// Whether text[at] starts a percent escape ("%" and two hex digits).
bool IsEscapeAt(std::string_view text, std::size_t at) {
  return text[at] == '%' && at + 2 < text.size() && IsHexDigit(text[at + 1]) && IsHexDigit(text[at + 2]);
}

bool IsScheme(std::string_view scheme) {
  if (scheme.empty() || !IsAlpha(scheme.front())) return false;
  for (const char c : scheme) {
    if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// The components of a URI reference, each as written. An absent query or fragment differs from an
// empty one ("?" gives an empty query), as resolution tells them apart.
struct Reference {
  std::string scheme;  // lower case; empty when absent (a scheme is never empty)
  bool hasAuthority = false;
  std::string authority;
  std::string path;
  bool hasQuery = false;
  std::string query;
  bool hasFragment = false;
  std::string fragment;
};

// Splits a reference at its delimiters. What precedes the first ':' is a scheme when no '/', '?' or
// '#' comes before it; it must then be a valid one, as a relative reference cannot hold a ':' in its
// first segment.
CauseOr<Reference> Split(std::string_view text) {
  Reference ref;
  if (const auto hash = text.find('#'); hash != std::string_view::npos) {
    ref.hasFragment = true;
    ref.fragment = text.substr(hash + 1);
    text = text.substr(0, hash);
  }
  if (const auto end = text.find_first_of(":/?"); end != std::string_view::npos && text[end] == ':') {
    const std::string_view scheme = text.substr(0, end);
    if (scheme.empty()) return Cause{kNoScheme};
    if (!IsScheme(scheme)) return Cause{kBadScheme};
    ref.scheme = text::AsciiLowered(scheme);
    text.remove_prefix(end + 1);
  }
  if (const auto question = text.find('?'); question != std::string_view::npos) {
    ref.hasQuery = true;
    ref.query = text.substr(question + 1);
    text = text.substr(0, question);
  }
  if (text.starts_with("//")) {
    text.remove_prefix(2);
    const auto end = std::min(text.find('/'), text.size());
    ref.hasAuthority = true;
    ref.authority = text.substr(0, end);
    text.remove_prefix(end);
  }
  ref.path = text;
  return ref;
}

// Drops the last segment of `out` and the '/' before it.
void DropLastSegment(std::string& out) {
  const auto slash = out.rfind('/');
  out.erase(slash == std::string::npos ? 0 : slash);
}

// "." and ".." segments taken out of a path, as RFC 3986 section 5.2.4 does it.
std::string RemoveDotSegments(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.remove_prefix(3);
    } else if (in.starts_with("./") || in.starts_with("/./")) {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../")) {
      in.remove_prefix(3);
      DropLastSegment(out);
    } else if (in == "/..") {
      in = "/";
      DropLastSegment(out);
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      const auto end = std::min(in.find('/', 1), in.size());
      out.append(in.substr(0, end));
      in.remove_prefix(end);
    }
  }
  return out;
}

// A relative path put after the directory of the base's path (RFC 3986 section 5.2.3).
std::string Merge(const Reference& base, std::string_view path) {
  if (base.hasAuthority && base.path.empty()) return "/" + std::string(path);
  const auto slash = base.path.rfind('/');
  return (slash == std::string::npos ? std::string() : base.path.substr(0, slash + 1)) + std::string(path);
}

// The target of `ref` read against `base` (RFC 3986 section 5.2.2, strict: a scheme of its own makes a
// reference absolute even when it is the base's). Without a base, `ref` must name its scheme.
Reference Transform(const Reference* base, Reference ref) {
  Reference target;
  if (base == nullptr || !ref.scheme.empty()) {
    target = std::move(ref);
    target.path = RemoveDotSegments(target.path);
    return target;
  }
  if (ref.hasAuthority) {
    target.hasAuthority = true;
    target.authority = std::move(ref.authority);
    target.path = RemoveDotSegments(ref.path);
    target.hasQuery = ref.hasQuery;
    target.query = std::move(ref.query);
  } else {
    if (ref.path.empty()) {
      target.path = base->path;
      target.hasQuery = ref.hasQuery || base->hasQuery;
      target.query = ref.hasQuery ? ref.query : base->query;
    } else {
      target.path = RemoveDotSegments(ref.path.starts_with('/') ? ref.path : Merge(*base, ref.path));
      target.hasQuery = ref.hasQuery;
      target.query = std::move(ref.query);
    }
    target.hasAuthority = base->hasAuthority;
    target.authority = base->authority;
  }
  target.scheme = base->scheme;
  target.hasFragment = ref.hasFragment;
  target.fragment = std::move(ref.fragment);
  return target;
}

// `part` with every byte percent-encoded that may not stand in it: controls, spaces, bytes beyond
// ASCII, and the delimiters and other marks outside `delimiters`, as a browser sends them. A '%'
// that starts no escape is such a byte too. Escapes already there stay as they are.
std::string Encoded(std::string_view part, std::string_view delimiters) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(part.size());
  for (std::size_t i = 0; i < part.size(); ++i) {
    const char c = part[i];
    if (c == '%' ? IsEscapeAt(part, i)
                 : IsUnreserved(c) || IsSubDelim(c) || delimiters.find(c) != std::string_view::npos) {
      out += c;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
  }
  return out;
}

// RFC 3986's userinfo: unreserved, escapes, sub-delims and ':'. It is only ever shown, never sent.
bool IsUserinfo(std::string_view userinfo) {
  for (std::size_t i = 0; i < userinfo.size(); ++i) {
    const char c = userinfo[i];
    if (c == '%' ? !IsEscapeAt(userinfo, i) : !IsUnreserved(c) && !IsSubDelim(c) && c != ':') return false;
  }
  return true;
}

// Labels of letters, digits, '-', '_' and '~', none empty, with one trailing dot at most.
bool IsAsciiName(std::string_view name) {
  if (name.ends_with('.')) name.remove_suffix(1);
  if (name.empty()) return false;
  bool labelStarted = false;
  for (const char c : name) {
    if (c == '.') {
      if (!labelStarted) return false;
      labelStarted = false;
    } else if (IsAlpha(c) || IsDigit(c) || c == '-' || c == '_' || c == '~') {
      labelStarted = true;
    } else {
      return false;
    }
  }
  return labelStarted;
}

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The name a reg-name stands for, to be looked up: its escapes decoded, letters beyond ASCII turned
// into A-labels, a trailing dot kept. A '-' may start it: it is a name like any other.
CauseOr<std::string> NameOf(std::string_view written) {
  std::string name;
  name.reserve(written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i] != '%') {
      name += written[i];
    } else if (IsEscapeAt(written, i)) {
      name += static_cast<char>(HexValue(written[i + 1]) * 16 + HexValue(written[i + 2]));
      i += 2;
    } else {
      return Cause{kBadEscape};
    }
  }
  // A control, format or separator character, or bytes that are not UTF-8, is no letter of any name.
  if (text::EscapeText(name) != name) return Cause{kBadHostCharacter};
  if (!IsAscii(name)) {
    const bool trailingDot = name.ends_with('.');
    if (trailingDot) name.pop_back();
    auto converted = ToALabels(name);
    if (!converted.ok()) return std::move(converted).error();
    name = std::move(converted).value() + (trailingDot ? "." : "");
  }
  if (!IsAsciiName(name)) return Cause{kBadHostCharacter};
  return name;
}

// The address inside an IP-literal's brackets. A zone ("%25eth0") names an interface of this machine,
// nothing a server may send a client to, and an IPvFuture literal ("v1.x") is no address to connect
// to: both are refused, as is all that is no IPv6 address.
CauseOr<std::string> Ipv6AddressOf(std::string_view literal) {
  std::string address(literal);
  in6_addr parsed{};
  if (address.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos ||
      inet_pton(AF_INET6, address.c_str(), &parsed) != 1) {
    return Cause{kBadIpv6Host};
  }
  return address;
}

// The port a URL names, in decimal; empty when it names none (an empty port is none).
CauseOr<std::string> PortOf(std::string_view written) {
  for (const char c : written) {
    if (!IsDigit(c)) return Cause{kBadPort};
  }
  if (written.empty()) return std::string();
  written.remove_prefix(std::min(written.find_first_not_of('0'), written.size()));
  if (written.empty() || written.size() > 5 || std::stoi(std::string(written)) > 65535) return Cause{kBadPort};
  return std::string(written);
}

std::string DefaultPort(std::string_view scheme) {
  if (scheme == "https") return "443";
  if (scheme == "http") return "80";
  return {};
}

// The request URL that a resolved reference names, with its faults found in the order they stand.
CauseOr<RequestUrl> Describe(const Reference& target) {
  if (!target.hasAuthority) return MissingHostCause();
  std::string_view authority = target.authority;
  std::string userinfoPart;  // "userinfo@", as written
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    if (!IsUserinfo(authority.substr(0, at))) return Cause{kBadUserinfo};
    userinfoPart = authority.substr(0, at + 1);
    authority.remove_prefix(at + 1);
  }
  const bool ipLiteral = authority.starts_with('[');
  std::string_view hostText = authority;  // as written, brackets included
  std::string_view portText;
  if (ipLiteral) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return Cause{kBadIpv6Host};
    hostText = authority.substr(0, close + 1);
    const std::string_view rest = authority.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return Cause{kBadPort};
    portText = rest.empty() ? rest : rest.substr(1);
  } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
    hostText = authority.substr(0, colon);
    portText = authority.substr(colon + 1);
  }
  if (hostText.empty()) return MissingHostCause();
  auto host = ipLiteral ? Ipv6AddressOf(hostText.substr(1, hostText.size() - 2)) : NameOf(hostText);
  if (!host.ok()) return std::move(host).error();
  auto port = PortOf(portText);
  if (!port.ok()) return std::move(port).error();

  RequestUrl url;
  url.scheme = target.scheme;
  url.host = std::move(host).value();
  url.serverName = url.host.ends_with('.') ? url.host.substr(0, url.host.size() - 1) : url.host;
  url.hostHeader = ipLiteral ? "[" + url.host + "]" : url.host;
  url.port = port.value().empty() ? DefaultPort(url.scheme) : port.value();
  const std::string portSuffix = port.value().empty() ? "" : ":" + port.value();
  url.hostHeader += portSuffix;

  url.target = Encoded(target.path, kPathDelimiters);
  if (url.target.empty()) url.target = "/";
  if (target.hasQuery) url.target += "?" + Encoded(target.query, kQueryDelimiters);

  url.text = url.scheme + "://" + userinfoPart + std::string(hostText) + portSuffix + url.target;
  if (target.hasFragment) url.text += "#" + Encoded(target.fragment, kQueryDelimiters);
  return url;
}

}  // namespace

CauseOr<RequestUrl> ParseRequestUrl(std::string_view url) {
  auto ref = Split(url);
  if (!ref.ok()) return std::move(ref).error();
  if (ref.value().scheme.empty()) return Cause{kNoScheme};
  return Describe(Transform(nullptr, std::move(ref).value()));
}

CauseOr<RequestUrl> ResolveLocation(const RequestUrl& base, std::string_view location) {
  const auto refused = [&](const Cause& cause) { return LocationFaultCause(location, cause.text); };
  auto ref = Split(location);
  if (!ref.ok()) return refused(ref.error());
  const auto baseRef = Split(base.text);  // the text of a URL that parsed: it splits again
  if (!baseRef.ok()) return refused(baseRef.error());
  auto resolved = Describe(Transform(&baseRef.value(), std::move(ref).value()));
  if (!resolved.ok()) return refused(resolved.error());
  return resolved;
}

}  // namespace rates::detail
