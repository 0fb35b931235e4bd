#include "support/tls_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace testsupport {
namespace {

// Bounds both the bytes buffered for one request and the body length taken from Content-Length.
constexpr std::size_t kMaxRequestBytes = 1 << 20;

SSL_CTX* Ctx(void* p) { return static_cast<SSL_CTX*>(p); }

// A peer that has gone away must not kill the test process: writes to it fail with EPIPE instead. The
// mask is per thread, so the process's own signal handling (and that of programs it starts) is kept.
void BlockSigpipeInThisThread() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// Per-connection facts the ClientHello callback fills in.
struct HelloContext {
  int alert = 0;
  std::string serverName;
  bool offeredAlpn = false;
};

std::string ServerNameFromHello(SSL* ssl) {
  const unsigned char* ext = nullptr;
  std::size_t len = 0;
  // At least 5 bytes are needed for the fixed fields in front of the name.
  if (SSL_client_hello_get0_ext(ssl, TLSEXT_TYPE_server_name, &ext, &len) != 1 || len < 5) return {};
  // server_name_list length (2), name type (1), host name length (2), host name.
  const std::size_t nameLen = (static_cast<std::size_t>(ext[3]) << 8) | ext[4];
  // A length running past the extension yields an empty name rather than a read beyond it.
  if (ext[2] != TLSEXT_NAMETYPE_host_name || 5 + nameLen > len) return {};
  return std::string(reinterpret_cast<const char*>(ext + 5), nameLen);
}

// OpenSSL calls this during SSL_accept, once per ClientHello. It records SNI and the ALPN offer
// before any failure, so connections scripted to fail still show them.
int OnClientHello(SSL* ssl, int* alert, void* /*arg*/) {
  auto* hello = static_cast<HelloContext*>(SSL_get_app_data(ssl));
  hello->serverName = ServerNameFromHello(ssl);
  const unsigned char* ext = nullptr;
  std::size_t len = 0;
  hello->offeredAlpn =
      SSL_client_hello_get0_ext(ssl, TLSEXT_TYPE_application_layer_protocol_negotiation, &ext, &len) == 1;
  // A nonzero alert comes only from Mode::Alert; returning the error aborts the handshake with
  // that alert.
  if (hello->alert != 0) {
    *alert = hello->alert;
    return SSL_CLIENT_HELLO_ERROR;
  }
  return SSL_CLIENT_HELLO_SUCCESS;
}

void LoadIdentity(SSL_CTX* ctx, const ServerIdentity& identity) {
  BIO* chain = BIO_new_mem_buf(identity.chainPem.data(), static_cast<int>(identity.chainPem.size()));
  X509* leaf = PEM_read_bio_X509(chain, nullptr, nullptr, nullptr);
  // The first PEM block is the leaf. SSL_CTX_use_certificate takes its own reference, so the local
  // one is freed.
  if (leaf == nullptr || SSL_CTX_use_certificate(ctx, leaf) != 1) throw std::runtime_error("test server: bad leaf");
  X509_free(leaf);
  // The remaining blocks become the chain sent after the leaf, in file order.
  while (X509* extra = PEM_read_bio_X509(chain, nullptr, nullptr, nullptr)) {
    SSL_CTX_add0_chain_cert(ctx, extra);  // takes ownership
  }
  // Reading past the last PEM block leaves an end-of-data error on this thread's queue, which
  // would otherwise confuse later error checks.
  ERR_clear_error();
  BIO_free(chain);

  BIO* keyBio = BIO_new_mem_buf(identity.keyPem.data(), static_cast<int>(identity.keyPem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
  BIO_free(keyBio);
  if (key == nullptr || SSL_CTX_use_PrivateKey(ctx, key) != 1) throw std::runtime_error("test server: bad key");
  EVP_PKEY_free(key);
}

// Only lines after a CRLF are checked, so the request line never matches; the name is matched
// case-insensitively, strtoull skips spaces after the colon, and a missing header gives 0.
std::size_t ContentLengthOf(const std::string& head) {
  std::size_t pos = 0;
  while ((pos = head.find("\r\n", pos)) != std::string::npos) {
    pos += 2;
    static constexpr char kName[] = "content-length:";
    if (head.size() - pos >= sizeof kName - 1 && strncasecmp(head.c_str() + pos, kName, sizeof kName - 1) == 0) {
      return std::strtoull(head.c_str() + pos + sizeof kName - 1, nullptr, 10);
    }
  }
  return 0;
}

// Reads one request: the head up to the empty line, then as many body bytes as it announces.
bool ReadRequest(SSL* ssl, std::string& out) {
  char buf[16384];
  std::size_t headEnd = std::string::npos;
  std::size_t bodyLen = 0;
  for (;;) {
    // Complete once the head and the announced body are buffered; bytes beyond that stay in `out`.
    if (headEnd != std::string::npos && out.size() >= headEnd + bodyLen) return true;
    // Gives up once more than the limit has arrived without a complete request.
    if (out.size() > kMaxRequestBytes) return false;
    const int n = SSL_read(ssl, buf, sizeof buf);
    if (n <= 0) return false;
    out.append(buf, static_cast<std::size_t>(n));
    if (headEnd == std::string::npos) {
      const auto end = out.find("\r\n\r\n");
      if (end != std::string::npos) {
        headEnd = end + 4;
        // The cap keeps a huge announced length from meaning an unbounded read.
        bodyLen = std::min(ContentLengthOf(out.substr(0, headEnd)), kMaxRequestBytes);
      }
    }
  }
}

bool SendRaw(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of a signal; short writes
    // continue from `done`.
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool SendTls(SSL* ssl, const std::string& bytes) {
  // An empty Send step writes nothing and counts as success.
  if (bytes.empty()) return true;
  // A short or failed SSL_write counts as failure.
  return SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
}

// Listens on 127.0.0.1:port (0: an ephemeral port); -1 when that fails.
int ListenOnIpv4Loopback(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  // SO_REUSEADDR lets a fixed port be bound again while old connections on it linger in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 64) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

std::uint16_t BoundPort(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  // For port 0 the kernel chose the port, and this reads it back.
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

constexpr int kPortTaken = -2;

// Binds [::1]:port without listening. Returns the socket, kPortTaken when something else holds that
// port there, or -1 when the machine has no IPv6 loopback (nothing can listen there then).
int HoldIpv6Loopback(std::uint16_t port) {
  const int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in6 addr{};
  addr.sin6_family = AF_INET6;
  addr.sin6_addr = in6addr_loopback;
  addr.sin6_port = htons(port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
  const int error = errno;
  close(fd);
  // Only EADDRINUSE means another socket holds the port; any other bind failure is treated as no
  // IPv6 loopback.
  return error == EADDRINUSE ? kPortTaken : -1;
}

}  // namespace

Responder InOrder(std::vector<Reply> replies) {
  if (replies.empty()) throw std::invalid_argument("InOrder needs at least one reply");
  return [replies = std::move(replies)](std::size_t connection) {
    // Connections past the end reuse the last reply: with replies A and B, connection 0 gets A,
    // and connections 1 and 5 both get B.
    return replies[std::min(connection, replies.size() - 1)];
  };
}

TlsTestServer::TlsTestServer(const ServerIdentity& identity, Responder responder, ServerOptions options)
    : responder_(std::move(responder)), options_(options) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (ctx == nullptr) throw std::runtime_error("test server: SSL_CTX_new");
  sslContext_ = ctx;
  LoadIdentity(ctx, identity);
  // 0 leaves OpenSSL's own upper version bound in place.
  if (options_.maxTlsVersion != 0) SSL_CTX_set_max_proto_version(ctx, options_.maxTlsVersion);
  SSL_CTX_set_client_hello_cb(ctx, OnClientHello, nullptr);
  // With no session cache and no tickets nothing can be resumed, so every connection runs a full
  // handshake through the ClientHello callback.
  SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
  SSL_CTX_set_num_tickets(ctx, 0);

  // An ephemeral port is also held on [::1], bound but not listening: "localhost" is tried there
  // first, and a stranger listening on that address and port would otherwise answer in our stead.
  // Connections there are refused, as they are when nothing is bound.
  for (int attempt = 1;; ++attempt) {
    listenFd_ = ListenOnIpv4Loopback(options_.port);
    if (listenFd_ < 0) {
      SSL_CTX_free(ctx);
      throw std::runtime_error("test server: cannot listen on 127.0.0.1:" + std::to_string(options_.port));
    }
    port_ = BoundPort(listenFd_);
    // A fixed port is used as given, with no IPv6 hold and no retry.
    if (options_.port != 0) break;
    ipv6HoldFd_ = HoldIpv6Loopback(port_);
    // A new ephemeral port is tried only when the same port is taken on [::1]. After 20 attempts
    // the last port is kept without a hold, and -1 (no IPv6) is accepted at once.
    if (ipv6HoldFd_ != kPortTaken || attempt == 20) break;
    close(listenFd_);
  }
  // Started last, after listenFd_ and port_ are set, because AcceptLoop reads them.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

TlsTestServer::~TlsTestServer() {
  // Stop joins every thread that uses the context before it is freed.
  Stop();
  SSL_CTX_free(Ctx(sslContext_));
}

std::string TlsTestServer::hostPort() const { return "127.0.0.1:" + std::to_string(port_); }

std::vector<ConnectionRecord> TlsTestServer::connections() const {
  std::lock_guard lock(mutex_);
  return records_;
}

std::vector<std::string> TlsTestServer::requests() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  // requestOrder_ follows the order in which requests were fully read, which can differ from
  // accept order.
  for (std::size_t index : requestOrder_) out.push_back(records_[index].request);
  return out;
}

bool TlsTestServer::WaitForConnections(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // records_ grows when a connection is accepted, not when it is served; false means the timeout
  // passed first.
  return changed_.wait_for(lock, timeout, [&] { return records_.size() >= count; });
}

bool TlsTestServer::WaitForFinished(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // finished_ counts ended connections of every mode; a zero timeout checks just once.
  return changed_.wait_for(lock, timeout, [&] { return finished_ >= count; });
}

void TlsTestServer::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Shutting down the sockets wakes workers blocked on them. It is done under the lock, and
    // without closing them, because each worker still owns its descriptor.
    for (int fd : openSockets_) shutdown(fd, SHUT_RDWR);
  }
  changed_.notify_all();
  // The acceptor is joined first, so no worker can be added to workers_ while they are being
  // joined.
  if (acceptor_.joinable()) acceptor_.join();
  // A second Stop, as from the destructor after an explicit one, finds nothing to join.
  for (auto& worker : workers_) worker.join();
  workers_.clear();
  if (listenFd_ >= 0) {
    close(listenFd_);
    listenFd_ = -1;
  }
  if (ipv6HoldFd_ >= 0) {
    close(ipv6HoldFd_);
    ipv6HoldFd_ = -1;
  }
}

void TlsTestServer::AcceptLoop() {
  BlockSigpipeInThisThread();
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    pollfd pfd{listenFd_, POLLIN, 0};
    // The 50 ms poll bounds how late the loop notices stopping_.
    if (poll(&pfd, 1, 50) <= 0) continue;
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Holding the lock through the check and the thread start means Stop sees each socket in
    // openSockets_ together with its worker in workers_, or neither.
    std::lock_guard lock(mutex_);
    if (stopping_) {
      close(fd);
      return;
    }
    const std::size_t index = records_.size();
    records_.emplace_back();
    openSockets_.push_back(fd);
    // index is this connection's slot in records_ and the number passed to the responder.
    workers_.emplace_back([this, index, fd] { Serve(index, fd); });
    changed_.notify_all();
  }
}

bool TlsTestServer::Pause(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  // Returns false if Stop came during the wait, so the caller abandons the rest of its script.
  return !changed_.wait_for(lock, wait, [&] { return stopping_; });
}

void TlsTestServer::Update(std::size_t index, const std::function<void(ConnectionRecord&)>& change) {
  std::lock_guard lock(mutex_);
  // AcceptLoop may grow records_ at any time, so the record is touched only under the lock and
  // only inside `change`.
  change(records_[index]);
}

void TlsTestServer::CloseConnection(int fd) {
  {
    std::lock_guard lock(mutex_);
    openSockets_.erase(std::remove(openSockets_.begin(), openSockets_.end(), fd), openSockets_.end());
    close(fd);  // under the lock, so that Stop() never shuts down a number already reused
    ++finished_;
  }
  changed_.notify_all();
}

void TlsTestServer::Serve(std::size_t index, int fd) {
  BlockSigpipeInThisThread();
  // The responder runs on worker threads, possibly several at once.
  const Reply reply = responder_(index);

  // Ends the connection with a FIN, then reads what the client still sends until it closes, so that
  // unread input never turns the close into a reset that could destroy the reply in flight.
  auto finish = [&](SSL* ssl, bool closeNotify) {
    // SSL_shutdown sends close_notify without waiting for the client's.
    if (ssl != nullptr && closeNotify) SSL_shutdown(ssl);
    shutdown(fd, SHUT_WR);
    char sink[4096];
    // Drains for at most 40 polls of 50 ms, about 2 s, stopping early when the client closes, on
    // an error, or on Stop.
    for (int rounds = 0; rounds < 40; ++rounds) {
      pollfd pfd{fd, POLLIN, 0};
      if (poll(&pfd, 1, 50) < 0) break;
      if ((pfd.revents & (POLLIN | POLLHUP | POLLERR)) != 0 && recv(fd, sink, sizeof sink, 0) <= 0) break;
      std::lock_guard lock(mutex_);
      if (stopping_) break;
    }
    if (ssl != nullptr) SSL_free(ssl);
    CloseConnection(fd);
  };

  switch (reply.mode) {
    case Reply::Mode::CloseAtOnce: finish(nullptr, false); return;
    case Reply::Mode::Stall: {
      char sink[4096];
      for (;;) {
        {
          std::lock_guard lock(mutex_);
          if (stopping_) break;
        }
        pollfd pfd{fd, POLLIN, 0};
        // A recv of 0 or an error means the client has left.
        if (poll(&pfd, 1, 50) > 0 && recv(fd, sink, sizeof sink, 0) <= 0) break;
      }
      finish(nullptr, false);
      return;
    }
    case Reply::Mode::PlainText: {
      pollfd pfd{fd, POLLIN, 0};
      char hello[4096];
      // Waits up to 5 s for the client's first bytes and discards them; the steps run even if
      // nothing arrives.
      if (poll(&pfd, 1, 5000) > 0) (void)recv(fd, hello, sizeof hello, 0);
      for (const auto& step : reply.steps) {
        if (step.kind == ReplyStep::Kind::Send && !SendRaw(fd, step.bytes)) break;
        if (step.kind == ReplyStep::Kind::Wait && !Pause(step.wait)) break;
        // A Cut ends the script here, and finish still sends a FIN.
        if (step.kind == ReplyStep::Kind::Cut) break;
      }
      finish(nullptr, false);
      return;
    }
    case Reply::Mode::Http:
    case Reply::Mode::Alert: break;
  }

  SSL* ssl = SSL_new(Ctx(sslContext_));
  HelloContext hello;
  hello.alert = reply.mode == Reply::Mode::Alert ? reply.alert : 0;
  // `hello` lives on this frame, which lasts through SSL_accept, the only time the callback uses
  // it.
  SSL_set_app_data(ssl, &hello);
  SSL_set_fd(ssl, fd);
  const bool handshakeDone = SSL_accept(ssl) == 1;
  // Recorded even when the handshake fails; the version is known only after success.
  Update(index, [&](ConnectionRecord& record) {
    record.serverName = hello.serverName;
    record.offeredAlpn = hello.offeredAlpn;
    if (handshakeDone) record.tlsVersion = SSL_get_version(ssl);
  });
  // Leaves this thread's OpenSSL error queue empty before the calls that follow.
  ERR_clear_error();
  if (!handshakeDone) {
    finish(ssl, false);
    return;
  }

  std::string request;
  if (!ReadRequest(ssl, request)) {
    finish(ssl, false);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    // The request and its place in requestOrder_ are set together, so requests() never sees one
    // without the other.
    records_[index].request = request;
    requestOrder_.push_back(index);
  }
  bool closeNotify = true;
  for (const auto& step : reply.steps) {
    if (step.kind == ReplyStep::Kind::Send && !SendTls(ssl, step.bytes)) {
      // After a failed write, no close_notify is attempted.
      closeNotify = false;
      break;
    }
    if (step.kind == ReplyStep::Kind::Wait && !Pause(step.wait)) {
      closeNotify = false;
      break;
    }
    if (step.kind == ReplyStep::Kind::Cut) {
      closeNotify = false;
      break;
    }
    if (step.kind == ReplyStep::Kind::Reset) {
      // A zero linger time makes close() send a reset and drop whatever is still unsent.
      const linger abort{1, 0};
      // With SO_LINGER on and a zero timeout, close sends a reset and discards unsent data.
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
      // This returns without finish, so no close_notify, FIN or drain takes place.
      SSL_free(ssl);
      CloseConnection(fd);
      return;
    }
  }
  ERR_clear_error();
  // Reached after the last step, which ends with close_notify, or after a step broke off the
  // script without it.
  finish(ssl, closeNotify);
}

}  // namespace testsupport
