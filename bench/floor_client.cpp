// The floor under a full run: a plain OpenSSL client that makes the program's fetch with the program's
// libraries (OpenSSL, zlib, the C library) and nothing else. It sends the same request over TLS 1.2 or
// 1.3 to FLOOR_HOST:FLOOR_PORT, verifies the server against the same embedded trust index, finding a
// root by subject hash only when the chain asks for it, as the program does, reads the reply, gunzips
// the body and writes it to standard output. No JSON, no table, no time-out, no redirects: whatever the
// program spends beyond this is its own.
//
// Exits 1 with a word on standard error on any failure, so that a broken floor never passes for a fast one.
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "floor_gunzip.h"
#include "floor_trust.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "floor_client: %s\n", what);
  std::exit(1);
}

SSL_CTX* MakeContext() {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (ctx == nullptr || !UseFloorTrust(ctx)) Fail("cannot set up TLS");
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  return ctx;
}

int Connect() {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(FLOOR_HOST, FLOOR_PORT, &hints, &found) != 0) Fail("cannot resolve the host");
  int fd = -1;
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd >= 0 && connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) Fail("cannot connect");
  // As the program does: without it, the request waits behind the handshake's last
  // segment until the server's delayed acknowledgement, some 40 ms in which the client sits idle.
  const int on = 1;
  if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) Fail("cannot set TCP_NODELAY");
  return fd;
}

constexpr char kRequest[] =
    "POST /exchanges/ns/getLatest HTTP/1.1\r\n"
    "Host: " FLOOR_HOST ":" FLOOR_PORT
    "\r\n"
    "Accept: */*\r\n"
    "Accept-Language: zh-CN,zh;q=0.9,en;q=0.8,en-GB;q=0.7,en-US;q=0.6\r\n"
    "Connection: keep-alive\r\n"
    "DNT: 1\r\n"
    "Origin: " FLOOR_ORIGIN
    "\r\n"
    "Referer: " FLOOR_ORIGIN
    "/\r\n"
    "Sec-Fetch-Dest: empty\r\n"
    "Sec-Fetch-Mode: cors\r\n"
    "Sec-Fetch-Site: same-site\r\n"
    "User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/116.0.0.0 Safari/537.36 Edg/116.0.1938.76\r\n"
    "sec-ch-ua: \"Chromium\";v=\"116\", \"Not)A;Brand\";v=\"24\", \"Microsoft Edge\";v=\"116\"\r\n"
    "sec-ch-ua-mobile: ?0\r\n"
    "sec-ch-ua-platform: \"Windows\"\r\n"
    "Content-Type: application/json\r\n"
    "Content-Length: 0\r\n"
    "Accept-Encoding: gzip\r\n"
    "\r\n";

}  // namespace

int main() {
  OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS |
                       OPENSSL_INIT_NO_LOAD_SSL_STRINGS,
                   nullptr);
  SSL_CTX* ctx = MakeContext();
  SSL* ssl = SSL_new(ctx);
  const int fd = Connect();
  if (ssl == nullptr || SSL_set_fd(ssl, fd) != 1 || SSL_set_tlsext_host_name(ssl, FLOOR_HOST) != 1) {
    Fail("cannot set up the connection");
  }
  if (SSL_connect(ssl) != 1) Fail("handshake failed");
  if (SSL_write(ssl, kRequest, sizeof kRequest - 1) != static_cast<int>(sizeof kRequest - 1)) Fail("cannot send");

  // The reply up to the end of its body, as its Content-Length gives it: like the program, the floor stops
  // there rather than waiting for the server to close the connection, so that neither run ends idle.
  static char reply[1 << 16];
  std::size_t size = 0;
  const char* body = nullptr;
  std::size_t replyEnd = sizeof reply;
  while (size < replyEnd) {
    const int n = SSL_read(ssl, reply + size, static_cast<int>(sizeof reply - size));
    if (n <= 0) Fail("the reply ended early");
    size += static_cast<std::size_t>(n);
    if (body == nullptr) {
      const char* headEnd = static_cast<const char*>(memmem(reply, size, "\r\n\r\n", 4));
      if (headEnd == nullptr) continue;
      body = headEnd + 4;
      const char* length = static_cast<const char*>(
          memmem(reply, static_cast<std::size_t>(headEnd - reply), "\r\nContent-Length: ", 18));
      if (length == nullptr || std::strncmp(reply, "HTTP/1.1 200 ", 13) != 0) Fail("no 200 reply with a length");
      replyEnd = static_cast<std::size_t>(body - reply) + std::strtoul(length + 18, nullptr, 10);
      if (replyEnd > sizeof reply) Fail("the reply is too large");
    }
  }
  if (body == nullptr) Fail("no complete reply head");

  if (!WriteGunzipped(body, static_cast<std::size_t>(reply + replyEnd - body)))
    Fail("the body is not one whole gzip stream");

  SSL_shutdown(ssl);
  SSL_free(ssl);
  close(fd);
  SSL_CTX_free(ctx);
  return 0;
}
