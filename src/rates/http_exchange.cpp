#include "rates/detail/http_exchange.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <charconv>
#include <memory>
#include <mutex>

#include "rates/detail/failure_text.h"
#include "rates/detail/reply_body.h"
#include "rates/detail/status_line.h"
#include "rates/detail/wire_headers.h"
#include "text/ascii.h"
#include "text/quote.h"

namespace rates::detail {
namespace {

constexpr std::size_t kMaxFirstLine = 4096;

// A real reply head is well under 2 KB. libcurl refuses a header line over 100 KB and a head over
// 300 KB by itself, but names neither (its codes read as "out of memory" and a broken connection),
// and every line kept costs far more than its bytes; this bound comes first and says what happened.
constexpr std::size_t kMaxHeadBytes = 64u << 10;

std::string HeadTooLargeText() { return "reply headers exceed " + std::to_string(kMaxHeadBytes) + " bytes"; }

// Trailers after a chunked body get a bound of their own, the same size: libcurl keeps every line.
std::string TrailersTooLargeText() { return "reply trailers exceed " + std::to_string(kMaxHeadBytes) + " bytes"; }

bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

std::string AddressText(const sockaddr* addr) {
  char text[INET6_ADDRSTRLEN] = {0};
  if (addr->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(addr);
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(in->sin_port));
  }
  if (addr->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(addr);
    inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
    return "[" + std::string(text) + "]:" + std::to_string(ntohs(in6->sin6_port));
  }
  return "?";
}

// Everything one transfer learns through libcurl's callbacks.
struct Transfer {
  const ExchangeRequest* request = nullptr;
  bool statusLineSeen = false;
  bool headersComplete = false;
  bool redirect = false;
  int status = 0;
  ReplyHeaders headers;
  std::optional<ReplyBody> body;
  std::optional<std::string> ownError;  // a read error raised by our own callbacks
  std::optional<std::string> failure;   // a fault of the reply head found by our own callbacks
  bool expectStatusLine = true;
  std::size_t headBytes = 0;            // of every head so far, interim replies included
  std::size_t trailerBytes = 0;
  std::string firstLine;                // the start of a reply that is not HTTP
  std::string remoteAddress;

  const std::string* FirstHeader(std::string_view name) const {
    for (const auto& [key, value] : headers) {
      if (key == name) return &value;
    }
    return nullptr;
  }

  // Every Content-Length line, and every item of a comma-separated list in one, must be the same
  // unsigned decimal number: a body cut to one of two lengths would pass for a whole reply.
  std::optional<std::string> ContentLengthFault() const {
    std::optional<std::string_view> agreed;
    for (const auto& [name, value] : headers) {
      if (name != "Content-Length") continue;
      std::string_view rest = value;
      for (;;) {
        const auto comma = rest.find(',');
        const std::string_view item = Trimmed(rest.substr(0, comma));
        if (!IsDigits(item)) return "malformed Content-Length " + text::QuoteText(item);
        const std::string_view number = item.substr(std::min(item.find_first_not_of('0'), item.size() - 1));
        if (!agreed) agreed = number;
        if (number != *agreed) {
          return "conflicting Content-Length values " + text::QuoteText(*agreed) + " and " + text::QuoteText(number);
        }
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
    }
    return std::nullopt;
  }

  // The reply headers are complete; false stops the transfer here.
  bool HeadersDone() {
    if ((failure = ContentLengthFault())) return false;
    headersComplete = true;
    const std::string* location = FirstHeader("Location");
    if (IsRedirectStatus(status) && location != nullptr && !location->empty()) {
      redirect = true;  // what matters is in the headers; the body would only cost time
      return false;
    }
    if (const std::string* length = FirstHeader("Content-Length")) {
      unsigned long long announced = 0;
      const auto [end, ec] = std::from_chars(length->data(), length->data() + length->size(), announced);
      if (ec == std::errc() && end == length->data() + length->size() && announced > kMaxBodyBytes) {
        ownError = BodyTooLargeText(kMaxBodyBytes);
        return false;
      }
    }
    const std::string* coding = FirstHeader("Content-Encoding");
    body.emplace(request->gunzip && coding != nullptr && text::EqualsIgnoringAsciiCase(*coding, "gzip"));
    return true;
  }

  bool HeaderLine(std::string_view line) {
    if (headersComplete) {  // trailers of a chunked body: not used, only counted
      trailerBytes += line.size();
      if (trailerBytes <= kMaxHeadBytes) return true;
      ownError = TrailersTooLargeText();
      return false;
    }
    headBytes += line.size();
    if (headBytes > kMaxHeadBytes) {
      failure = HeadTooLargeText();
      return false;
    }
    if (expectStatusLine) {
      expectStatusLine = false;
      statusLineSeen = true;
      headers.clear();
      auto parsed = ParseStatusLine(Trimmed(line));
      if (auto* fault = std::get_if<std::string>(&parsed)) {
        failure = std::move(*fault);
        return false;
      }
      status = std::get<int>(parsed);
      return true;
    }
    if (line == "\r\n" || line == "\n") {
      if (status >= 100 && status < 200 && status != 101) {  // an interim reply: the real one follows
        expectStatusLine = true;
        return true;
      }
      return HeadersDone();
    }
    if ((line.front() == ' ' || line.front() == '\t') && !headers.empty()) {  // folded continuation
      headers.back().second += " " + std::string(Trimmed(line));
      return true;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return true;
    headers.emplace_back(CanonicalHeaderName(Trimmed(line.substr(0, colon))),
                         std::string(Trimmed(line.substr(colon + 1))));
    return true;
  }

  bool BodyBytes(std::string_view bytes) {
    if (!headersComplete) {
      // libcurl hands over a reply without a status line as body bytes; its first line is the fault.
      firstLine.append(bytes.substr(0, kMaxFirstLine));
      const auto newline = firstLine.find('\n');
      if (newline == std::string::npos && firstLine.size() < kMaxFirstLine) return true;
      firstLine.resize(std::min(newline, kMaxFirstLine));
      if (!firstLine.empty() && firstLine.back() == '\r') firstLine.pop_back();
      auto parsed = ParseStatusLine(firstLine);
      failure = std::holds_alternative<std::string>(parsed) ? std::get<std::string>(std::move(parsed))
                                                            : MalformedReplyCause(firstLine);
      return false;
    }
    if (auto error = body->Append(bytes)) {
      ownError = std::move(error);
      return false;
    }
    return true;
  }
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  const std::size_t len = size * count;
  if (len == 0) return 0;
  return static_cast<Transfer*>(user)->HeaderLine(std::string_view(data, len)) ? len : 0;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  const std::size_t len = size * count;
  return static_cast<Transfer*>(user)->BodyBytes(std::string_view(data, len)) ? len : 0;
}

curl_socket_t OnOpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
  static_cast<Transfer*>(user)->remoteAddress = AddressText(&address->addr);
  return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

CURLcode OnSslContext(CURL*, void* sslContext, void* user) {
  static_cast<TlsSession*>(user)->Configure(static_cast<SSL_CTX*>(sslContext));
  return CURLE_OK;
}

std::string InfoAddress(CURL* curl, CURLINFO ipInfo, CURLINFO portInfo) {
  char* ip = nullptr;
  long port = 0;
  if (curl_easy_getinfo(curl, ipInfo, &ip) != CURLE_OK || ip == nullptr || *ip == '\0') return {};
  curl_easy_getinfo(curl, portInfo, &port);
  const std::string host = std::string(ip).find(':') != std::string::npos ? "[" + std::string(ip) + "]" : ip;
  return host + ":" + std::to_string(port);
}

// The connection was set up and the request was on its way.
bool RequestWasSent(CURL* curl) {
  curl_off_t pretransfer = 0;
  return curl_easy_getinfo(curl, CURLINFO_PRETRANSFER_TIME_T, &pretransfer) == CURLE_OK && pretransfer > 0;
}

// The TLS settings are the client's own and nothing else: OpenSSL is told never to read a
// configuration file (OPENSSL_CONF or the system's), and libcurl never learns of a key log file
// (SSLKEYLOGFILE, which it reads once, at its global set-up, and then writes every session's secrets
// to). Both must happen before anything else touches either library, so this runs before main.
void KeepTheEnvironmentOutOfTls() {
  OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
  unsetenv("SSLKEYLOGFILE");
}
[[maybe_unused]] const bool kEnvironmentKeptOutOfTls = (KeepTheEnvironmentOutOfTls(), true);

void InitLibcurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

HttpExchange::HttpExchange(const TrustStore& trust) : tls_(trust) {
  InitLibcurlOnce();
  curl_ = curl_easy_init();
}

HttpExchange::~HttpExchange() {
  if (curl_ != nullptr) curl_easy_cleanup(curl_);
}

ExchangeResult HttpExchange::Perform(const ExchangeRequest& request) {
  ExchangeResult result;
  if (curl_ == nullptr) {
    result.failure = "out of memory";
    return result;
  }
  Transfer transfer;
  transfer.request = &request;
  tls_.BeginRequest(request.url.host);

  // Every line is ours: a custom Host line and the custom request method keep libcurl from adding
  // Host, Content-Length or Content-Type; Accept and User-Agent are in the list as well.
  std::unique_ptr<curl_slist, SlistFree> lines;
  for (const auto& line : request.headerLines) {
    curl_slist* grown = curl_slist_append(lines.get(), line.c_str());
    if (grown == nullptr) {
      result.failure = "out of memory";
      return result;
    }
    lines.release();
    lines.reset(grown);
  }
  char errorBuffer[CURL_ERROR_SIZE] = {0};

  CURL* c = curl_;
  curl_easy_reset(c);
  curl_easy_setopt(c, CURLOPT_URL, request.url.text.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  if (request.post) {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "POST");
  } else {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, lines.get());
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(c, CURLOPT_HTTP09_ALLOWED, 1L);  // so that a reply without status line reaches OnBody
  curl_easy_setopt(c, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // A name look-up still running when the time is up is left behind rather than waited for: the
  // time-out covers the look-up, and the process ends right after the failure is reported.
  curl_easy_setopt(c, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(1, request.timeout.count())));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);

  curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3));
  curl_easy_setopt(c, CURLOPT_SSL_ENABLE_ALPN, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  // Without these the connection would trust the system's roots or go through a proxy: a libcurl
  // that refuses any of them (one built on another TLS library) is not used at all.
  const bool isolated = curl_easy_setopt(c, CURLOPT_CAINFO, nullptr) == CURLE_OK &&
                        curl_easy_setopt(c, CURLOPT_CAPATH, nullptr) == CURLE_OK &&
                        curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, OnSslContext) == CURLE_OK &&
                        curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &tls_) == CURLE_OK &&
                        curl_easy_setopt(c, CURLOPT_PROXY, "") == CURLE_OK;
  if (!isolated) {
    result.failure = "tls: this libcurl cannot be given its own trust store";
    return result;
  }

  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, OnOpenSocket);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &transfer);

  const CURLcode rc = curl_easy_perform(c);

  if (transfer.redirect) {
    result.kind = ExchangeResult::Kind::Redirect;
    result.status = transfer.status;
    result.location = *transfer.FirstHeader("Location");
    result.headers = std::move(transfer.headers);
    return result;
  }

  TransferFacts facts;
  facts.curlCode = rc;
  curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &facts.osErrno);
  facts.curlMessage = errorBuffer;
  facts.host = request.url.host;
  facts.scheme = request.url.scheme;
  facts.remoteAddress = transfer.remoteAddress;
  facts.localAddress = InfoAddress(c, CURLINFO_LOCAL_IP, CURLINFO_LOCAL_PORT);
  const std::string primary = InfoAddress(c, CURLINFO_PRIMARY_IP, CURLINFO_PRIMARY_PORT);
  if (!primary.empty()) facts.remoteAddress = primary;
  facts.statusLineSeen = transfer.statusLineSeen;
  facts.headersComplete = transfer.headersComplete;
  facts.tls = &tls_.facts();

  if (!transfer.headersComplete) {
    result.kind = ExchangeResult::Kind::Failed;
    if (transfer.failure) {
      result.failure = std::move(*transfer.failure);
    } else if (rc == CURLE_OUT_OF_MEMORY && RequestWasSent(c)) {
      // While the head arrives this is libcurl refusing a line longer than it buffers (100 KB).
      result.failure = HeadTooLargeText();
    } else if (rc == CURLE_OK) {
      // The connection ended inside the reply head (or its first line) without libcurl objecting.
      result.failure = transfer.statusLineSeen || !transfer.firstLine.empty() ? "unexpected EOF" : "EOF";
    } else {
      result.failure = FailureCause(facts);
    }
    return result;
  }

  result.kind = ExchangeResult::Kind::Reply;
  result.status = transfer.status;
  result.headers = std::move(transfer.headers);
  if (transfer.ownError) {
    result.bodyError = std::move(transfer.ownError);
  } else if (rc != CURLE_OK) {
    result.bodyError = FailureCause(facts);
  } else {
    result.bodyError = transfer.body->Finish();
  }
  if (!result.bodyError) result.body = std::move(transfer.body->bytes());
  return result;
}

}  // namespace rates::detail
