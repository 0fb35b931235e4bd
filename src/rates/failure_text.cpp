/*
 * Turns the client's failures into the words the user is shown. FailureText puts a prefix on a
 * failure according to its stage, and each of the many *Cause functions builds the text of one
 * lookup, HTTP, gzip, deadline or TLS fault. Text a peer chose, such as host names and certificate
 * names, goes through PeerText so that it is escaped. For a failed handshake, PeerTlsFaultCause
 * reads the TlsFacts gathered during it, and VerifyFaultText picks the single most telling
 * certificate fault. TlsErrorCause loads OpenSSL's TLS error texts only when it is called, so a
 * run without such a failure never pays for them.
 */
#include "rates/detail/failure_text.h"

#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <cerrno>
#include <cstring>

#include "rates/detail/openssl_setup.h"
#include "text/ascii.h"
#include "text/ip_address.h"
#include "text/quote.h"

namespace rates::detail {
namespace {

// Shared by HeadersTimeoutCause and BodyTimeoutCause, so both deadline texts begin with the same
// words.
constexpr char kDeadline[] = "context deadline exceeded";

// Text that a peer chose before anything about it was trusted: controls and other characters that
// would not show plainly are written as escapes (as inside a quoted text), so that it can neither
// start a second line nor steer a terminal.
std::string PeerText(std::string_view text) { return text::EscapeText(text); }

// Lowers only the first byte, so a library message reads as the tail of a sentence: "Connection
// refused" becomes "connection refused". An empty text is returned unchanged.
std::string LowerFirst(std::string text) {
  if (!text.empty()) text[0] = text::AsciiLower(text[0]);
  return text;
}

// Words for a TLS alert's description number as the server sent it. A number not listed is shown
// as a number, e.g. 255 gives "alert(255)".
std::string AlertName(int description) {
  switch (description) {
    case 0: return "close notify";
    case 10: return "unexpected message";
    case 20: return "bad record MAC";
    case 21: return "decryption failed";
    case 22: return "record overflow";
    case 30: return "decompression failure";
    case 40: return "handshake failure";
    case 41: return "no certificate";
    case 42: return "bad certificate";
    case 43: return "unsupported certificate";
    case 44: return "revoked certificate";
    case 45: return "expired certificate";
    case 46: return "unknown certificate";
    case 47: return "illegal parameter";
    case 48: return "unknown certificate authority";
    case 49: return "access denied";
    case 50: return "error decoding message";
    case 51: return "error decrypting message";
    case 60: return "export restriction";
    case 70: return "protocol version not supported";
    case 71: return "insufficient security level";
    case 80: return "internal error";
    case 86: return "inappropriate fallback";
    case 90: return "user canceled";
    case 100: return "no renegotiation";
    case 109: return "missing extension";
    case 110: return "unsupported extension";
    case 111: return "certificate unobtainable";
    case 112: return "unrecognized name";
    case 113: return "bad certificate status response";
    case 114: return "bad certificate hash value";
    case 115: return "unknown PSK identity";
    case 116: return "certificate required";
    case 120: return "no application protocol";
    default: return "alert(" + std::to_string(description) + ")";
  }
}

bool IsTimeFault(int error) { return error == X509_V_ERR_CERT_HAS_EXPIRED || error == X509_V_ERR_CERT_NOT_YET_VALID; }

bool IsNameFault(int error) { return error == X509_V_ERR_HOSTNAME_MISMATCH || error == X509_V_ERR_IP_ADDRESS_MISMATCH; }

// Faults where the chain does not end at a trusted root or a signature does not check.
bool IsAuthorityFault(int error) {
  switch (error) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_CERT_SIGNATURE_FAILURE: return true;
    default: return false;
  }
}

// A not-yet-valid certificate is compared with its notBefore, and every other fault with its
// notAfter. Both cases share the one "expired or is not yet valid" opening.
std::string TimeFaultText(const TlsFacts& tls, const TlsFacts::VerifyFault& fault) {
  const bool early = fault.error == X509_V_ERR_CERT_NOT_YET_VALID;
  return "x509: certificate has expired or is not yet valid: current time " + tls.verifyTime +
         (early ? " is before " + fault.notBefore : " is after " + fault.notAfter);
}

// Comma-separated, each item escaped. An empty list gives an empty text, which NameFaultText reads
// as "no names at all".
std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ", ") + PeerText(item);
  return out;
}

// The checked host may be a redirect's, which a peer chose: it is shown escaped, like every name.
std::string NameFaultText(const TlsFacts& tls) {
  const std::string& checked = tls.checkedHost;
  // The legacy Common Name text is given only when the leaf has no alternative names and its
  // common name equals the checked host, ignoring ASCII case. That is, the name would have matched
  // if common names still counted.
  if (!tls.leafHasAltNames && text::EqualsIgnoringAsciiCase(tls.leafCommonName, checked)) {
    return "x509: certificate relies on legacy Common Name field, use SANs instead";
  }
  const std::string host = PeerText(checked);
  std::string valid;
  // An address is compared only with the IP SANs and a name only with the DNS SANs, so the list
  // shown is the one the check used.
  if (text::IsIpAddress(checked)) {
    if (tls.leafIpAddresses.empty()) {
      return "x509: cannot validate certificate for " + host + " because it doesn't contain any IP SANs";
    }
    valid = Joined(tls.leafIpAddresses);
  } else {
    valid = Joined(tls.leafDnsNames);
  }
  if (valid.empty()) return "x509: certificate is not valid for any names, but wanted to match " + host;
  return "x509: certificate is valid for " + valid + ", not " + host;
}

// The most telling fault first: the server's own certificate out of date, then the wrong name, then a
// chain that leads to no trusted root.
std::string VerifyFaultText(const TlsFacts& tls) {
  // Only the server's own certificate (depth 0) counts here; a time fault deeper in the chain is
  // left to the last loop.
  for (const auto& fault : tls.faults) {
    if (fault.depth == 0 && IsTimeFault(fault.error)) return TimeFaultText(tls, fault);
  }
  for (const auto& fault : tls.faults) {
    if (IsNameFault(fault.error)) return NameFaultText(tls);
  }
  for (const auto& fault : tls.faults) {
    if (IsAuthorityFault(fault.error)) return "x509: certificate signed by unknown authority";
  }
  // A time fault on an intermediate or root is worded as an unknown authority, and the quoted
  // reason names that candidate's subject.
  for (const auto& fault : tls.faults) {
    if (IsTimeFault(fault.error)) {
      return "x509: certificate signed by unknown authority (possibly because of " +
             text::QuoteText(TimeFaultText(tls, fault)) + " while trying to verify candidate authority certificate " +
             text::QuoteText(fault.subjectName) + ")";
    }
  }
  // None of the known kinds: OpenSSL's own text for the first fault. The faults list is not empty
  // here, because PeerTlsFaultCause calls this only after checking that.
  return "x509: " + std::string(X509_verify_cert_error_string(tls.faults.front().error));
}

}  // namespace

// Every request is the one POST, and a failure names it so even after a redirect made it a GET.
std::string FailureText(const Failure& failure) {
  // The kUrl stage quotes the URL as given, while kSend masks its password. kRead and kDecode
  // texts already stand alone, and kCode adds the status code and the body.
  switch (failure.stage) {
    case Failure::Stage::kUrl: return "parse " + text::QuoteText(failure.url) + ": " + failure.text;
    case Failure::Stage::kSend: return "Post " + text::QuoteText(UrlWithoutPassword(failure.url)) + ": " + failure.text;
    case Failure::Stage::kRead:
    case Failure::Stage::kDecode: return failure.text;
    case Failure::Stage::kCode: return "resp code is " + std::to_string(failure.code) + ", body is " + failure.text;
  }
  return failure.text;
}

std::string UrlWithoutPassword(std::string_view url) {
  std::size_t start = 0;
  if (const auto scheme = url.find("://"); scheme != std::string_view::npos) {
    start = scheme + 3;
  } else if (url.substr(0, 2) == "//") {
    start = 2;
  } else {
    return std::string(url);
  }
  const std::string_view authority = url.substr(start, url.find_first_of("/?#", start) - start);
  const auto at = authority.rfind('@');
  const auto colon = authority.find(':');
  if (at == std::string_view::npos || colon == std::string_view::npos || colon > at) return std::string(url);
  return std::string(url.substr(0, start + colon + 1)) + "xxxxx" + std::string(url.substr(start + at));
}

Cause LookupFailureCause(std::string_view host, int code, int error) {
  // EAI_NODATA, where the platform defines it, also reads as "no such host". EAI_SYSTEM takes its
  // words from the errno passed in as `error`.
  bool noSuchName = code == EAI_NONAME;
#ifdef EAI_NODATA
  noSuchName = noSuchName || code == EAI_NODATA;
#endif
  std::string words;
  if (noSuchName) {
    words = "no such host";
  } else if (code == EAI_SYSTEM) {
    words = ErrnoText(error);
  } else {
    words = LowerFirst(gai_strerror(code));
  }
  return {"dial tcp: lookup " + PeerText(host) + ": " + words};
}

Cause HeadersTimeoutCause() { return {std::string(kDeadline) + " (client time-out exceeded while awaiting headers)"}; }

Cause EofCause(bool replyStarted) { return {replyStarted ? "unexpected EOF" : "EOF"}; }

Cause UnsupportedSchemeCause(std::string_view scheme) {
  return {"unsupported protocol scheme " + text::QuoteText(scheme)};
}

Cause RedirectLimitCause(int redirects) { return {"stopped after " + std::to_string(redirects) + " redirects"}; }

Cause MissingHostCause() { return {"missing host name"}; }

Cause LocationFaultCause(std::string_view location, std::string_view reason) {
  return {"failed to parse Location header " + text::QuoteText(UrlWithoutPassword(location)) + ": " +
          std::string(reason)};
}

Cause MalformedReplyCause(std::string_view line) { return {"malformed HTTP response " + text::QuoteText(line)}; }

Cause MalformedStatusLineCause() { return {"malformed HTTP status line"}; }

Cause MalformedStatusCodeCause(std::string_view code) {
  return {"malformed HTTP status code " + text::QuoteText(code)};
}

Cause MalformedVersionCause(std::string_view version) { return {"malformed HTTP version " + text::QuoteText(version)}; }

Cause MalformedContentLengthCause(std::string_view item) {
  return {"malformed Content-Length " + text::QuoteText(item)};
}

Cause ConflictingContentLengthCause(std::string_view first, std::string_view second) {
  return {"conflicting Content-Length values " + text::QuoteText(first) + " and " + text::QuoteText(second)};
}

Cause HeadTooLargeCause(std::size_t limit) { return {"reply headers exceed " + std::to_string(limit) + " bytes"}; }

Cause TrailersTooLargeCause(std::size_t limit) { return {"reply trailers exceed " + std::to_string(limit) + " bytes"}; }

Cause BodyTooLargeCause(std::size_t limit) { return {"reply body exceeds " + std::to_string(limit) + " bytes"}; }

Cause DecompressedBodyTooLargeCause(std::size_t limit) {
  return {BodyTooLargeCause(limit).text + " after decompression"};
}

// A truncated gzip stream reads like a reply cut short ("unexpected EOF"). Only corrupt input
// shows the offset.
Cause GzipFaultCause(GzipFault fault, std::uint64_t offset) {
  switch (fault) {
    case GzipFault::kInvalidHeader: return {"gzip: invalid header"};
    case GzipFault::kInvalidChecksum: return {"gzip: invalid checksum"};
    case GzipFault::kCorruptInput: return {"flate: corrupt input before offset " + std::to_string(offset)};
    case GzipFault::kTruncated: return EofCause(true);
    case GzipFault::kOutOfMemory: return {"gzip: out of memory"};
  }
  return {"gzip: unknown fault"};
}

Cause OutOfMemoryCause() { return {ErrnoText(ENOMEM)}; }

std::string ErrnoText(int error) { return LowerFirst(std::strerror(error)); }

// The order decides the words: verification faults come first, then a plain HTTP answer, then an
// alert the server sent. With none of them, there is no cause, and the caller must word the
// failure itself.
std::optional<Cause> PeerTlsFaultCause(const TlsFacts& tls) {
  if (!tls.faults.empty()) return Cause{"tls: failed to verify certificate: " + VerifyFaultText(tls)};
  if (tls.plainHttpAnswer) return Cause{"http: server gave HTTP response to HTTPS client"};
  if (tls.receivedAlert >= 0) return Cause{"remote error: tls: " + AlertName(tls.receivedAlert)};
  return std::nullopt;
}

// The error texts are loaded on first need, and LoadTlsErrorTexts may be called any number of
// times. A code without a text reads as "handshake failed".
Cause TlsErrorCause(unsigned long error) {
  LoadTlsErrorTexts();
  const char* reason = ERR_reason_error_string(error);
  return {"tls: " + std::string(reason != nullptr ? reason : "handshake failed")};
}

Cause BodyTimeoutCause() { return {std::string(kDeadline) + " (client time-out or cancellation while reading body)"}; }

}  // namespace rates::detail
