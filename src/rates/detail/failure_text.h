#pragma once
// The one function that places a cause in the text the user is shown, the translations of errno,
// resolver, OpenSSL and zlib codes into words, and the words that more than one step of the client uses.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rates/detail/failure.h"
#include "rates/detail/tls_session.h"

namespace rates::detail {

// The text the user is shown for `failure`, as its stage says (failure.h).
std::string FailureText(const Failure& failure);

// `url` as it may be shown: the password of a "user:password@" part replaced by "xxxxx".
std::string UrlWithoutPassword(std::string_view url);

// The connection ended: "unexpected EOF" inside a reply, "EOF" before any of it.
Cause EofCause(bool replyStarted);

// A name look-up failed: "dial tcp: lookup HOST: " and the system's words for getaddrinfo's `code`
// (and for `error`, the errno of EAI_SYSTEM); no such name is "no such host".
Cause LookupFailureCause(std::string_view host, int code, int error);

// The time-out ran out before the final reply's headers arrived, or while the body was read.
Cause HeadersTimeoutCause();
Cause BodyTimeoutCause();

// Causes found while sending: a URL of another scheme, the redirect limit.
Cause UnsupportedSchemeCause(std::string_view scheme);
Cause RedirectLimitCause(int redirects);

// URLs: one without a host, and a redirect's Location that is no URL for `reason`.
Cause MissingHostCause();
Cause LocationFaultCause(std::string_view location, std::string_view reason);

// Faults of the reply head; `line`, `item`, `code` and `version` are the peer's text, quoted.
Cause MalformedReplyCause(std::string_view line);
// A status line refused whole: a version other than HTTP/1.0 and HTTP/1.1, or a code that is no code.
Cause MalformedStatusLineCause();
Cause MalformedStatusCodeCause(std::string_view code);
Cause MalformedVersionCause(std::string_view version);
Cause MalformedContentLengthCause(std::string_view item);
Cause ConflictingContentLengthCause(std::string_view first, std::string_view second);

// The bounds of a reply: its head, its trailers, its body before and after decompression.
Cause HeadTooLargeCause(std::size_t limit);
Cause TrailersTooLargeCause(std::size_t limit);
Cause BodyTooLargeCause(std::size_t limit);
Cause DecompressedBodyTooLargeCause(std::size_t limit);

// Faults of gzip data; `offset` counts from the start of the member's deflate data.
enum class GzipFault { kInvalidHeader, kInvalidChecksum, kCorruptInput, kTruncated, kOutOfMemory };
Cause GzipFaultCause(GzipFault fault, std::uint64_t offset = 0);

// The client itself could not go on.
Cause OutOfMemoryCause();

// The system's words for an errno value, as a cause goes on: "connection reset by peer".
std::string ErrnoText(int error);

// What the TLS peer's own doing explains: a certificate that failed verification (the most telling
// fault), an answer in plain HTTP, an alert it sent. None when it explains nothing.
std::optional<Cause> PeerTlsFaultCause(const TlsFacts& tls);
// OpenSSL's words for the error code that ended a handshake or a read: "tls: wrong version number".
Cause TlsErrorCause(unsigned long error);

}  // namespace rates::detail
