#include "rates/failure_text.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <cerrno>
#include <cstring>

#include "text/ascii.h"
#include "text/quote.h"

namespace rates::detail {
namespace {

constexpr char kDeadline[] = "context deadline exceeded";

std::string LowerFirst(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

std::string ErrnoText(long error) { return LowerFirst(std::strerror(static_cast<int>(error))); }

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

bool IsNameFault(int error) {
  return error == X509_V_ERR_HOSTNAME_MISMATCH || error == X509_V_ERR_IP_ADDRESS_MISMATCH;
}

bool IsAuthorityFault(int error) {
  switch (error) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
      return true;
    default:
      return false;
  }
}

std::string TimeFaultText(const TlsFacts& tls, const TlsFacts::VerifyFault& fault) {
  const bool early = fault.error == X509_V_ERR_CERT_NOT_YET_VALID;
  return "x509: certificate has expired or is not yet valid: current time " + tls.verifyTime +
         (early ? " is before " + fault.notBefore : " is after " + fault.notAfter);
}

bool IsIpAddress(const std::string& host) {
  unsigned char buf[16];
  return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

std::string NameFaultText(const TlsFacts& tls) {
  const std::string& host = tls.checkedHost;
  if (!tls.leafHasAltNames && text::EqualsIgnoringAsciiCase(tls.leafCommonName, host)) {
    return "x509: certificate relies on legacy Common Name field, use SANs instead";
  }
  std::string valid;
  if (IsIpAddress(host)) {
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
  for (const auto& fault : tls.faults) {
    if (fault.depth == 0 && IsTimeFault(fault.error)) return TimeFaultText(tls, fault);
  }
  for (const auto& fault : tls.faults) {
    if (IsNameFault(fault.error)) return NameFaultText(tls);
  }
  for (const auto& fault : tls.faults) {
    if (IsAuthorityFault(fault.error)) return "x509: certificate signed by unknown authority";
  }
  for (const auto& fault : tls.faults) {
    if (IsTimeFault(fault.error)) {
      return "x509: certificate signed by unknown authority (possibly because of " +
             text::QuoteText(TimeFaultText(tls, fault)) +
             " while trying to verify candidate authority certificate " + text::QuoteText(fault.subjectName) + ")";
    }
  }
  return "x509: " + std::string(X509_verify_cert_error_string(tls.faults.front().error));
}

std::string EofText(const TransferFacts& facts) {
  return facts.statusLineSeen || facts.headersComplete ? "unexpected EOF" : "EOF";
}

std::string ReadWriteErrorText(const TransferFacts& facts, bool reading) {
  const char* op = reading ? "read" : "write";
  return std::string(op) + " tcp " + facts.localAddress + "->" + facts.remoteAddress + ": " + op + ": " +
         ErrnoText(facts.osErrno);
}

// Failures of the TLS layer, or of reading and writing through it; empty when nothing explains them.
std::string TlsCause(const TransferFacts& facts) {
  if (facts.tls == nullptr) return {};
  const TlsFacts& tls = *facts.tls;
  if (!tls.faults.empty()) return "tls: failed to verify certificate: " + VerifyFaultText(tls);
  if (tls.plainHttpAnswer) return "http: server gave HTTP response to HTTPS client";
  if (tls.receivedAlert >= 0) return "remote error: tls: " + AlertName(tls.receivedAlert);
  if (tls.handshakeError != 0) {
    if (ERR_GET_LIB(tls.handshakeError) == ERR_LIB_SSL &&
        ERR_GET_REASON(tls.handshakeError) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
      return EofText(facts);
    }
    if (facts.osErrno != 0) return ReadWriteErrorText(facts, true);
    const char* reason = ERR_reason_error_string(tls.handshakeError);
    return "tls: " + std::string(reason != nullptr ? reason : "handshake failed");
  }
  return {};
}

}  // namespace

std::string FailureCause(const TransferFacts& facts) {
  switch (facts.curlCode) {
    case CURLE_OPERATION_TIMEDOUT:
      return facts.headersComplete ? std::string(kDeadline) + " (client time-out or cancellation while reading body)"
                                   : HeadersTimeoutCause();
    case CURLE_COULDNT_RESOLVE_HOST:
      return "dial tcp: lookup " + facts.host + ": no such host";
    case CURLE_COULDNT_CONNECT:
      if (facts.osErrno != 0) return "dial tcp " + facts.remoteAddress + ": connect: " + ErrnoText(facts.osErrno);
      return "dial tcp " + facts.remoteAddress + ": " + facts.curlMessage;
    case CURLE_UNSUPPORTED_PROTOCOL:
      // For http and https libcurl says this of a status line it cannot use.
      if (facts.scheme == "http" || facts.scheme == "https") return "malformed HTTP response: " + LowerFirst(facts.curlMessage);
      return "unsupported protocol scheme " + text::QuoteText(facts.scheme);
    case CURLE_GOT_NOTHING:
      return EofText(facts);
    case CURLE_PARTIAL_FILE:
      return "unexpected EOF";
    case CURLE_OUT_OF_MEMORY:
      return "out of memory";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR: {
      const std::string cause = TlsCause(facts);
      if (!cause.empty()) return cause;
      const bool reading = facts.curlCode != CURLE_SEND_ERROR;
      if (facts.osErrno != 0 && !facts.localAddress.empty()) return ReadWriteErrorText(facts, reading);
      if (facts.curlCode == CURLE_RECV_ERROR || facts.curlCode == CURLE_SSL_CONNECT_ERROR) return EofText(facts);
      break;
    }
    default:
      break;
  }
  std::string text = LowerFirst(curl_easy_strerror(static_cast<CURLcode>(facts.curlCode)));
  if (!facts.curlMessage.empty()) text += ": " + facts.curlMessage;
  return text;
}

std::string SendErrorText(std::string_view method, std::string_view url, std::string_view cause) {
  std::string op(method.substr(0, 1));
  for (char c : method.substr(op.size())) op += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return op + " " + text::QuoteText(url) + ": " + std::string(cause);
}

std::string HeadersTimeoutCause() {
  return std::string(kDeadline) + " (client time-out exceeded while awaiting headers)";
}

std::string UrlFaultText(int code) {
  std::string text = curl_url_strerror(static_cast<CURLUcode>(code));
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

std::string MalformedReplyCause(std::string_view line) {
  return "malformed HTTP response " + text::QuoteText(line);
}

}  // namespace rates::detail
