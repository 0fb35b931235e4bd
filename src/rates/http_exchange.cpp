#include "rates/detail/http_exchange.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include "rates/detail/failure_text.h"
#include "rates/detail/name_lookup.h"
#include "rates/detail/openssl_setup.h"
#include "rates/detail/reply_body.h"
#include "rates/detail/reply_head.h"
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
  bool switchingProtocols = false;
  std::optional<ReplyBody> body;
  FailureOr<Done> ownChecks = Done{};  // what our own callbacks found wrong with the reply, placed
  std::string remoteAddress;           // of the last connection attempt
  int socketErrno = 0;                 // of that attempt's socket(); 0 when it made one
  CURL* curl = nullptr;
  bool requestUnderWay = false;
  long errnoBeforeRequest = 0;  // libcurl's errno once connected: left over from attempts that failed

  // Places a cause our own callbacks found: before the reply head is complete nothing of the reply
  // has been taken, so it is a failure to send; after, a failure to read. False: the transfer stops.
  bool Stop(Cause cause) {
    ownChecks = head.complete() ? Failure::Read(std::move(cause)) : Failure::Send(request->url.text, std::move(cause));
    return false;
  }

  // Whether the transfer goes on after `step`; its failure stops it.
  bool ContinueAfter(CauseOr<Done> step) { return step.ok() || Stop(std::move(step).error()); }

  // The reply headers are complete; false stops the transfer here.
  bool HeadersDone() {
    // The client asked for no protocol switch, and a 101 reply has no content: whatever follows it
    // is not a body of this exchange.
    if (head.status() == 101) {
      switchingProtocols = true;
      return false;
    }
    const std::string* location = head.Find("Location");
    if (IsRedirectStatus(head.status()) && location != nullptr && !location->empty()) {
      redirect = true;  // what matters is in the headers; the body would only cost time
      return false;
    }
    if (const auto length = head.contentLength(); length && *length > kMaxBodyBytes) {
      return Stop(Cause{BodyTooLargeCause(kMaxBodyBytes)});
    }
    const std::string* coding = head.Find("Content-Encoding");
    body.emplace(coding != nullptr && text::EqualsIgnoringAsciiCase(*coding, "gzip"));
    return true;
  }

  bool HeaderLine(std::string_view line) {
    if (head.complete()) return ContinueAfter(head.TakeTrailerLine(line));
    auto progress = head.TakeLine(line);
    if (!progress.ok()) return Stop(std::move(progress).error());
    return progress.value() == ReplyHead::Progress::kMore || HeadersDone();
  }

  bool BodyBytes(std::string_view bytes) {
    // libcurl hands over a reply without a status line as body bytes.
    if (!head.complete()) return ContinueAfter(head.TakeUnframedBytes(bytes));
    return ContinueAfter(body->Append(bytes));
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

// libcurl's own socket, made here instead: the address it dials is recorded for the failure texts of
// connections that never complete, the socket is not inherited by any child process, and a failure to
// make one is known by its errno, not by libcurl's words.
curl_socket_t OnOpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->remoteAddress = AddressText(&address->addr);
#ifdef SOCK_CLOEXEC
  const curl_socket_t fd = socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
#else
  // Without SOCK_CLOEXEC (not in POSIX before 2024) the flag is set right after.
  curl_socket_t fd = socket(address->family, address->socktype, address->protocol);
  if (fd != CURL_SOCKET_BAD && fcntl(fd, F_SETFD, FD_CLOEXEC) == -1) {
    const int error = errno;
    close(fd);
    errno = error;
    fd = CURL_SOCKET_BAD;
  }
#endif
  transfer->socketErrno = fd == CURL_SOCKET_BAD ? errno : 0;
  return fd;
}

// The connection is up and the request about to go out. libcurl's errno keeps the last error it met,
// so an errno it holds now came from connecting and says nothing of a later read or write.
int OnRequestReady(void* user, char*, char*, int, int) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->requestUnderWay = true;
  curl_easy_getinfo(transfer->curl, CURLINFO_OS_ERRNO, &transfer->errnoBeforeRequest);
  return CURL_PREREQFUNC_OK;
}

CURLcode OnSslContext(CURL*, void* sslContext, void* user) {
  return static_cast<TlsSession*>(user)->Configure(static_cast<SSL_CTX*>(sslContext)) ? CURLE_OK : CURLE_OUT_OF_MEMORY;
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

CauseOr<HeaderList> MakeHeaderList(const std::vector<std::string>& lines) {
  HeaderList list;
  for (const auto& line : lines) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) return Cause{OutOfMemoryCause()};
    static_cast<void>(list.release());  // the grown list holds the old nodes now
    list.reset(grown);
  }
  return list;
}

// Every line is ours: a custom Host line and the custom request method keep libcurl from adding
// Host, Content-Length or Content-Type; Accept and User-Agent are in the list as well.
void SetRequest(CURL* c, const ExchangeRequest& request, curl_slist* headerLines) {
  // Only what goes on the wire: no userinfo (libcurl would send it), no fragment, A-labels.
  const std::string wireUrl = request.url.scheme + "://" + request.url.hostHeader + request.url.target;
  curl_easy_setopt(c, CURLOPT_URL, wireUrl.c_str());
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
  // Redirects are followed by Send, one exchange each: it counts them, resolves Location itself and
  // words each failure with the URL of the hop it happened on.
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
CauseOr<Done> SetConnection(CURL* c, TlsSession& tls) {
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
  if (!isolated) return Cause{NoOwnTrustCause()};
  return Done{};
}

void SetCallbacks(CURL* c, Transfer& transfer) {
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, OnOpenSocket);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, OnRequestReady);
  curl_easy_setopt(c, CURLOPT_PREREQDATA, &transfer);
}

TransferFacts FactsOf(CURL* c, CURLcode rc, const ExchangeRequest& request, const Transfer& transfer,
                      const TlsSession& tls) {
  TransferFacts facts;
  facts.curlCode = rc;
  curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &facts.osErrno);
  if (transfer.requestUnderWay && facts.osErrno == transfer.errnoBeforeRequest) facts.osErrno = 0;
  facts.socketErrno = transfer.socketErrno;
  facts.host = request.url.host;
  facts.scheme = request.url.scheme;
  facts.remoteAddress = transfer.remoteAddress;
  facts.localAddress = InfoAddress(c, CURLINFO_LOCAL_IP, CURLINFO_LOCAL_PORT);
  const std::string primary = InfoAddress(c, CURLINFO_PRIMARY_IP, CURLINFO_PRIMARY_PORT);
  if (!primary.empty()) facts.remoteAddress = primary;
  facts.replyStarted = transfer.head.started();
  facts.headersComplete = transfer.head.complete();
  const std::string* coding = transfer.head.Find("Transfer-Encoding");
  facts.chunkedBody = coding != nullptr && text::AsciiLowered(*coding).find("chunked") != std::string::npos;
  facts.tls = &tls.facts();
  return facts;
}

// Why the reply head never completed, when our own callbacks found nothing wrong with it.
std::string HeadFailureCause(CURL* c, CURLcode rc, const Transfer& transfer, const TransferFacts& facts) {
  // While the head arrives this is libcurl refusing a line longer than it buffers (100 KB).
  if (rc == CURLE_OUT_OF_MEMORY && RequestWasSent(c)) return HeadTooLargeCause(kMaxHeadBytes);
  // The connection ended inside the reply head (or its first line) without libcurl objecting.
  if (rc == CURLE_OK) return EofCause(transfer.head.started());
  return FailureCause(facts);
}

// The host looked up by the client itself and handed to libcurl as "HOST:PORT:ADDRESS,...", with
// the time the look-up took off `request`'s time-out; an empty list when there is nothing to look up.
CauseOr<HeaderList> LookUpHost(ExchangeRequest& request) {
  if (!NeedsNameLookup(request.url.host)) return HeaderList{};
  using Clock = std::chrono::steady_clock;
  const Clock::time_point started = Clock::now();
  auto addresses = LookUpName(request.url.host, request.timeout);
  if (!addresses.ok()) return std::move(addresses).error();
  std::string entry = request.url.host + ":" + request.url.port + ":";
  const char* separator = "";
  for (const std::string& address : addresses.value()) {
    entry.append(separator).append(address);
    separator = ",";
  }
  request.timeout -= std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
  if (request.timeout.count() <= 0) return Cause{HeadersTimeoutCause()};
  return MakeHeaderList({entry});
}

}  // namespace

HttpTransport::HttpTransport(const TrustStore& trust) : tls_(trust) {
  InitLibcurlOnce();
  curl_ = curl_easy_init();
}

HttpTransport::~HttpTransport() {
  if (curl_ != nullptr) curl_easy_cleanup(curl_);
}

FailureOr<ExchangeReply> HttpTransport::Exchange(const ExchangeRequest& original) {
  const auto sendFailure = [&](Cause cause) { return Failure::Send(original.url.text, std::move(cause)); };
  if (curl_ == nullptr) return sendFailure(Cause{OutOfMemoryCause()});
  ExchangeRequest request = original;
  auto resolved = LookUpHost(request);
  if (!resolved.ok()) return sendFailure(std::move(resolved).error());
  auto headerLines = MakeHeaderList(request.headerLines);
  if (!headerLines.ok()) return sendFailure(std::move(headerLines).error());

  Transfer transfer;
  transfer.request = &request;
  transfer.curl = curl_;
  tls_.BeginRequest(request.url.serverName);
  curl_easy_reset(curl_);
  SetRequest(curl_, request, headerLines.value().get());
  CauseOr<Done> connection = SetConnection(curl_, tls_);
  if (!connection.ok()) return sendFailure(std::move(connection).error());
  SetCallbacks(curl_, transfer);
  curl_easy_setopt(curl_, CURLOPT_RESOLVE, resolved.value().get());

  const CURLcode rc = curl_easy_perform(curl_);

  if (transfer.redirect) return ExchangeReply{transfer.head.status(), *transfer.head.Find("Location"), {}};
  if (transfer.switchingProtocols) return ExchangeReply{transfer.head.status(), {}, {}};
  if (!transfer.ownChecks.ok()) return std::move(transfer.ownChecks).error();
  const TransferFacts facts = FactsOf(curl_, rc, request, transfer, tls_);
  if (!transfer.head.complete()) return sendFailure(Cause{HeadFailureCause(curl_, rc, transfer, facts)});
  if (rc != CURLE_OK) return Failure::Read(Cause{FailureCause(facts)});
  CauseOr<Done> finished = transfer.body->Finish();
  if (!finished.ok()) return Failure::Read(std::move(finished).error());
  return ExchangeReply{transfer.head.status(), {}, std::move(transfer.body->bytes())};
}

}  // namespace rates::detail
