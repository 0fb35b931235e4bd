#pragma once
// Every text of a failure the client reports: the words for libcurl's, OpenSSL's and zlib's codes
// and for the client's own findings about a reply (the causes), and the one function that places a
// cause in the text the user is shown; all made here and nowhere else.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "rates/detail/failure.h"
#include "rates/detail/tls_session.h"

namespace rates::detail {

// What is known about a transfer that libcurl ended with an error: codes and numbers only, never
// libcurl's own messages, whose wording differs from one libcurl version to the next.
struct TransferFacts {
  int curlCode = 0;              // CURLcode
  long osErrno = 0;              // CURLINFO_OS_ERRNO; once the request was under way, only an errno met after that
  int socketErrno = 0;           // errno of socket() at the last connection attempt; 0 when it made one
  std::string host;              // host of the request URL, without brackets
  std::string scheme;            // scheme of the request URL
  std::string remoteAddress;     // "ip:port" of the last connection attempt, "[ip]:port" for IPv6
  std::string localAddress;      // "ip:port" of our end, when connected
  bool replyStarted = false;     // some of the reply (its status line, or any first bytes) has arrived
  bool headersComplete = false;  // the empty line after the reply headers has been read
  bool chunkedBody = false;      // the reply headers announced the chunked transfer coding
  const TlsFacts* tls = nullptr;
};

// The text the user is shown for `failure`, as its stage says (failure.h).
std::string FailureText(const Failure& failure);

// The cause of a failure libcurl ended the transfer with.
std::string FailureCause(const TransferFacts& facts);

// `url` as it may be shown: the password of a "user:password@" part replaced by "xxxxx".
std::string UrlWithoutPassword(std::string_view url);

// The connection ended: "unexpected EOF" inside a reply, "EOF" before any of it.
std::string EofCause(bool replyStarted);

// A name look-up failed: "dial tcp: lookup HOST: " and the system's words for getaddrinfo's `code`
// (and for `error`, the errno of EAI_SYSTEM); no such name is "no such host".
std::string LookupFailureCause(std::string_view host, int code, int error);

// The time-out ran out before the final reply's headers arrived.
std::string HeadersTimeoutCause();

// Causes found while sending: a URL of another scheme, the redirect limit.
std::string UnsupportedSchemeCause(std::string_view scheme);
std::string RedirectLimitCause(int redirects);

// URLs: why libcurl's URL parser refused one (`code` is a CURLUcode), and a redirect's Location
// that is no URL for that reason.
std::string UrlFaultCause(int code);
std::string MissingHostCause();
std::string LocationFaultCause(std::string_view location, std::string_view reason);

// Faults of the reply head; `line`, `item`, `code` and `version` are the peer's text, quoted.
std::string MalformedReplyCause(std::string_view line);
// A status line refused whole: its words are not shown, since a libcurl that refuses it keeps it.
std::string MalformedStatusLineCause();
std::string MalformedStatusCodeCause(std::string_view code);
std::string MalformedVersionCause(std::string_view version);
std::string MalformedContentLengthCause(std::string_view item);
std::string ConflictingContentLengthCause(std::string_view first, std::string_view second);

// The bounds of a reply: its head, its trailers, its body before and after decompression.
std::string HeadTooLargeCause(std::size_t limit);
std::string TrailersTooLargeCause(std::size_t limit);
std::string BodyTooLargeCause(std::size_t limit);
std::string DecompressedBodyTooLargeCause(std::size_t limit);

// Faults of gzip data; `offset` counts from the start of the member's deflate data.
enum class GzipFault { kInvalidHeader, kInvalidChecksum, kCorruptInput, kTruncated, kOutOfMemory };
std::string GzipFaultCause(GzipFault fault, std::uint64_t offset = 0);

// The client itself could not go on.
std::string OutOfMemoryCause();
std::string NoOwnTrustCause();

}  // namespace rates::detail
