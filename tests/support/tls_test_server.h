#pragma once
// A scriptable HTTPS server on 127.0.0.1 for tests: records what clients send, answers by script.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/certificate_factory.h"
#include "support/scripted_reply.h"

namespace testsupport {

// What the server saw on one connection.
struct ConnectionRecord {
  std::string serverName;    // SNI sent in the ClientHello, empty when none was sent
  bool offeredAlpn = false;  // whether the ClientHello carried an ALPN extension
  std::string tlsVersion;    // negotiated protocol, e.g. "TLSv1.3"; empty when no handshake completed
  std::string request;       // the request exactly as received: head and any body
};

// Chooses the script for the n-th connection (counting from 0).
using Responder = std::function<Reply(std::size_t connection)>;

// Connection n gets replies[n]; connections past the end get the last reply again.
Responder InOrder(std::vector<Reply> replies);

struct ServerOptions {
  std::uint16_t port = 0;  // 0: a free port, also held on [::1] so that "localhost" reaches no one else
  int maxTlsVersion = 0;   // e.g. TLS1_2_VERSION; 0: the library's highest
};

// Listens on 127.0.0.1 from construction until Stop() or destruction. Each accepted connection runs
// in a thread of its own, so a stalled connection never blocks the next one.
class TlsTestServer {
 public:
  TlsTestServer(const ServerIdentity& identity, Responder responder, ServerOptions options = {});
  ~TlsTestServer();
  TlsTestServer(const TlsTestServer&) = delete;
  TlsTestServer& operator=(const TlsTestServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "127.0.0.1:<port>", the form a host setting takes.
  std::string hostPort() const;

  std::vector<ConnectionRecord> connections() const;
  // The recorded requests of all connections that got as far as a request, in arrival order.
  std::vector<std::string> requests() const;

  // Blocks until `count` connections have been accepted or `timeout` has passed; true when reached.
  bool WaitForConnections(std::size_t count, std::chrono::milliseconds timeout) const;
  // Blocks until `count` connections have been served to their end (the client gone or the drain
  // time over) or `timeout` has passed; true when reached.
  bool WaitForFinished(std::size_t count, std::chrono::milliseconds timeout) const;

  // Stops accepting, breaks off every open connection and joins all threads. Idempotent.
  void Stop();

 private:
  void AcceptLoop();
  void Serve(std::size_t index, int fd);
  // Sleeps for `wait` unless the server stops first; false when stopping.
  bool Pause(std::chrono::milliseconds wait);
  void Update(std::size_t index, const std::function<void(ConnectionRecord&)>& change);
  void CloseConnection(int fd);

  Responder responder_;
  ServerOptions options_;
  void* sslContext_ = nullptr;  // SSL_CTX, kept opaque so tests need no OpenSSL headers
  int listenFd_ = -1;
  int ipv6HoldFd_ = -1;  // [::1] at the same port, bound but not listening (see the constructor)
  std::uint16_t port_ = 0;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  std::vector<ConnectionRecord> records_;
  std::vector<std::size_t> requestOrder_;  // indexes into records_, in the order requests completed
  std::vector<int> openSockets_;
  std::size_t finished_ = 0;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace testsupport
