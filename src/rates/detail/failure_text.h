#pragma once
// The words for every way an exchange can fail: the one place where library codes become texts.
#include <string>
#include <string_view>

#include "rates/detail/tls_session.h"

namespace rates::detail {

// What is known about a transfer that libcurl ended with an error.
struct TransferFacts {
  int curlCode = 0;          // CURLcode
  long osErrno = 0;          // CURLINFO_OS_ERRNO
  std::string curlMessage;   // libcurl's error buffer
  std::string host;          // host of the request URL, without brackets
  std::string scheme;        // scheme of the request URL
  std::string remoteAddress;  // "ip:port" of the last connection attempt, "[ip]:port" for IPv6
  std::string localAddress;   // "ip:port" of our end, when connected
  bool statusLineSeen = false;
  bool headersComplete = false;  // the empty line after the reply headers has been read
  const TlsFacts* tls = nullptr;
};

// The cause of the failure. Before the reply headers are complete it is meant to be wrapped by
// SendErrorText; afterwards it is the read error as it stands.
std::string FailureCause(const TransferFacts& facts);

// "Post \"https://...\": cause": the method with only its first letter in capitals, the quoted URL.
std::string SendErrorText(std::string_view method, std::string_view url, std::string_view cause);

// `url` as it may be shown: the password of a "user:password@" part replaced by "xxxxx".
std::string UrlWithoutPassword(std::string_view url);

// The cause when the exchange's time ran out before the reply headers arrived.
std::string HeadersTimeoutCause();

// Why libcurl's URL parser refused a URL; `code` is a CURLUcode.
std::string UrlFaultText(int code);

// A reply that does not start with an HTTP status line; `line` is its first line without line end.
std::string MalformedReplyCause(std::string_view line);

}  // namespace rates::detail
