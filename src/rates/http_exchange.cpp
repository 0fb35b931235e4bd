#include "rates/detail/http_exchange.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include "rates/detail/failure_text.h"
#include "rates/detail/reply_body.h"
#include "rates/detail/reply_head.h"
#include "rates/detail/tls_libraries.h"
#include "text/ascii.h"

namespace rates::detail {
namespace {

bool IsRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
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
  ReplyHead head;
  bool redirect = false;
  std::optional<ReplyBody> body;
  std::optional<Error> headFault;  // a fault of the reply head, found by our own callbacks
  std::optional<Error> readError;  // a read error raised by our own callbacks
  std::string remoteAddress;

  // Notes the failure of `step` in `slot`; false stops the transfer.
  static bool Keep(const Result<Done>& step, std::optional<Error>& slot) {
    if (const Error* error = FailureOf(step)) slot = *error;
    return slot == std::nullopt;
  }

  // The reply headers are complete; false stops the transfer here.
  bool HeadersDone() {
    const std::string* location = head.Find("Location");
    if (IsRedirectStatus(head.status()) && location != nullptr && !location->empty()) {
      redirect = true;  // what matters is in the headers; the body would only cost time
      return false;
    }
    if (const auto length = head.contentLength(); length && *length > kMaxBodyBytes) {
      readError = Error{BodyTooLargeText(kMaxBodyBytes)};
      return false;
    }
    const std::string* coding = head.Find("Content-Encoding");
    body.emplace(request->gunzip && coding != nullptr && text::EqualsIgnoringAsciiCase(*coding, "gzip"));
    return true;
  }

  bool HeaderLine(std::string_view line) {
    if (head.complete()) return Keep(head.TakeTrailerLine(line), readError);
    auto progress = head.TakeLine(line);
    if (const Error* fault = FailureOf(progress)) {
      headFault = *fault;
      return false;
    }
    return std::get<ReplyHead::Progress>(progress) == ReplyHead::Progress::kMore || HeadersDone();
  }

  bool BodyBytes(std::string_view bytes) {
    // libcurl hands over a reply without a status line as body bytes.
    if (!head.complete()) return Keep(head.TakeUnframedBytes(bytes), headFault);
    return Keep(body->Append(bytes), readError);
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
#ifdef SOCK_CLOEXEC
  return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
#else
  // Without SOCK_CLOEXEC (not in POSIX before 2024) the flag is set right after.
  const curl_socket_t fd = socket(address->family, address->socktype, address->protocol);
  if (fd != CURL_SOCKET_BAD && fcntl(fd, F_SETFD, FD_CLOEXEC) == -1) {
    close(fd);
    return CURL_SOCKET_BAD;
  }
  return fd;
#endif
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

// libcurl reads SSLKEYLOGFILE once, at its global set-up, and would then write every session's
// secrets to that file; it never learns of it. OpenSSL is set up first, so libcurl's own
// initialisation cannot make it load a configuration.
void InitLibcurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    InitOpenSslOnce();
    unsetenv("SSLKEYLOGFILE");
    curl_global_init(CURL_GLOBAL_DEFAULT);
  });
}

struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistFree>;

Error Wrapped(const ExchangeRequest& request, std::string_view cause) {
  return Error{SendErrorText(request.shownMethod, request.url.text, cause)};
}

Result<HeaderList> MakeHeaderList(const std::vector<std::string>& lines) {
  HeaderList list;
  for (const auto& line : lines) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) return Error{OutOfMemoryCause()};
    static_cast<void>(list.release());  // the grown list holds the old nodes now
    list.reset(grown);
  }
  return list;
}

// Every line is ours: a custom Host line and the custom request method keep libcurl from adding
// Host, Content-Length or Content-Type; Accept and User-Agent are in the list as well.
void SetRequest(CURL* c, const ExchangeRequest& request, curl_slist* headerLines) {
  curl_easy_setopt(c, CURLOPT_URL, request.url.text.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  if (request.post) {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "POST");
  } else {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerLines);
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(c, CURLOPT_HTTP09_ALLOWED, 1L);  // so that a reply without status line reaches OnBody
  curl_easy_setopt(c, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // A name look-up still running when the time is up is left behind rather than waited for: the
  // time-out covers the look-up, and the process ends right after the failure is reported.
  curl_easy_setopt(c, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(1, request.timeout.count())));
}

// TLS 1.2 and 1.3, no ALPN, the peer and its name verified against our own store only, no proxy.
// A libcurl that refuses any of the isolating settings (one built on another TLS library) would trust
// the system's roots or go through a proxy, so it is not used at all.
Result<Done> SetConnection(CURL* c, TlsSession& tls) {
  curl_easy_setopt(c, CURLOPT_SSLVERSION,
                   static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3));
  curl_easy_setopt(c, CURLOPT_SSL_ENABLE_ALPN, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  const bool isolated = curl_easy_setopt(c, CURLOPT_CAINFO, nullptr) == CURLE_OK &&
                        curl_easy_setopt(c, CURLOPT_CAPATH, nullptr) == CURLE_OK &&
                        curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, OnSslContext) == CURLE_OK &&
                        curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &tls) == CURLE_OK &&
                        curl_easy_setopt(c, CURLOPT_PROXY, "") == CURLE_OK;
  if (!isolated) return Error{NoOwnTrustCause()};
  return Done{};
}

void SetCallbacks(CURL* c, Transfer& transfer, char* errorBuffer) {
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, OnOpenSocket);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &transfer);
}

TransferFacts FactsOf(CURL* c, CURLcode rc, const char* errorBuffer, const ExchangeRequest& request,
                      const Transfer& transfer, const TlsSession& tls) {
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
  facts.replyStarted = transfer.head.started();
  facts.headersComplete = transfer.head.complete();
  facts.tls = &tls.facts();
  return facts;
}

// Why the reply head never completed.
std::string HeadFailureCause(CURL* c, CURLcode rc, const Transfer& transfer, const TransferFacts& facts) {
  if (transfer.headFault) return transfer.headFault->text;
  // While the head arrives this is libcurl refusing a line longer than it buffers (100 KB).
  if (rc == CURLE_OUT_OF_MEMORY && RequestWasSent(c)) return HeadTooLargeCause(kMaxHeadBytes);
  // The connection ended inside the reply head (or its first line) without libcurl objecting.
  if (rc == CURLE_OK) return EofCause(transfer.head.started());
  return FailureCause(facts);
}

}  // namespace

HttpTransport::HttpTransport(const TrustStore& trust) : tls_(trust) {
  InitLibcurlOnce();
  curl_ = curl_easy_init();
}

HttpTransport::~HttpTransport() {
  if (curl_ != nullptr) curl_easy_cleanup(curl_);
}

Result<ExchangeReply> HttpTransport::Exchange(const ExchangeRequest& request) {
  if (curl_ == nullptr) return Wrapped(request, OutOfMemoryCause());
  auto headerLines = MakeHeaderList(request.headerLines);
  if (const Error* error = FailureOf(headerLines)) return Wrapped(request, error->text);

  Transfer transfer;
  transfer.request = &request;
  tls_.BeginRequest(request.url.host);
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  curl_easy_reset(curl_);
  SetRequest(curl_, request, std::get<HeaderList>(headerLines).get());
  const Result<Done> connection = SetConnection(curl_, tls_);
  if (const Error* error = FailureOf(connection)) return Wrapped(request, error->text);
  SetCallbacks(curl_, transfer, errorBuffer);

  const CURLcode rc = curl_easy_perform(curl_);

  if (transfer.redirect) return ExchangeReply{transfer.head.status(), *transfer.head.Find("Location"), {}};
  const TransferFacts facts = FactsOf(curl_, rc, errorBuffer, request, transfer, tls_);
  if (!transfer.head.complete()) return Wrapped(request, HeadFailureCause(curl_, rc, transfer, facts));
  if (transfer.readError) return *transfer.readError;
  if (rc != CURLE_OK) return Error{FailureCause(facts)};
  const Result<Done> finished = transfer.body->Finish();
  if (const Error* error = FailureOf(finished)) return *error;
  return ExchangeReply{transfer.head.status(), {}, std::move(transfer.body->bytes())};
}

}  // namespace rates::detail
