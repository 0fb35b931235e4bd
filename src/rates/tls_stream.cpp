/*
 * Drives an OpenSSL connection over a SocketStream on a deadline. Handshake, WriteAll and ReadSome
 * each call OpenSSL and hand a nonpositive result to After, which either waits on the socket and
 * asks for a retry, reports the end of the stream, or turns the failure into an IoFault. The
 * TlsSession's facts let After prefer the peer's reason over OpenSSL's error text.
 */
#include "rates/detail/tls_stream.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <climits>

#include "rates/detail/failure_text.h"
#include "rates/detail/tls_session.h"

namespace rates::detail {
namespace {

bool IsUnexpectedEof(unsigned long error) {
  return ERR_GET_LIB(error) == ERR_LIB_SSL && ERR_GET_REASON(error) == SSL_R_UNEXPECTED_EOF_WHILE_READING;
}

}  // namespace

TlsStream::TlsStream(SSL* ssl, std::unique_ptr<SocketStream> socket, TlsSession& session)
    : ssl_(ssl), socket_(std::move(socket)), session_(session) {}

// No close_notify: the process ends right after the one exchange, and a shutdown written into a
// connection the peer broke off would only fail.
TlsStream::~TlsStream() { SSL_free(ssl_); }

// errno is read before anything can change it, and the error queue is emptied once its last entry
// is kept, so the next call starts clean.
TlsStream::Step TlsStream::After(int result, bool reading, const Deadline& deadline, IoFault& fault) {
  const int error = errno;
  const int kind = SSL_get_error(ssl_, result);
  const unsigned long queued = ERR_peek_last_error();
  ERR_clear_error();
  switch (kind) {
    case SSL_ERROR_NONE: return Step::kDone;
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
      if (socket_->WaitFor(kind == SSL_ERROR_WANT_WRITE, deadline)) return Step::kRetry;
      fault = IoFault::TimedOut();
      return Step::kFailed;
    case SSL_ERROR_ZERO_RETURN: return Step::kEnd;
    default: break;
  }
  // What the peer said or sent explains a failure best: a certificate fault, an answer in plain
  // HTTP, an alert.
  if (auto cause = PeerTlsFaultCause(session_.facts())) {
    fault = IoFault{false, Cause{std::move(*cause)}};
    return Step::kFailed;
  }
  // A syscall failure with no queued OpenSSL error comes from the socket itself, so its errno is
  // reported as a socket error.
  if (kind == SSL_ERROR_SYSCALL && queued == 0) {
    if (error == 0) return Step::kEnd;  // the connection ended without a word
    fault = IoFault{false, socket_->TransferFault(reading, error)};
    return Step::kFailed;
  }
  // The peer closing in the middle of a record is also taken as a plain end of stream.
  if (IsUnexpectedEof(queued)) return Step::kEnd;
  fault = IoFault{false, TlsErrorCause(queued)};
  return Step::kFailed;
}

IoOr<Done> TlsStream::Handshake(const Deadline& deadline) {
  for (;;) {
    ERR_clear_error();
    // Cleared so After can tell a silent close, which leaves errno at zero, from a socket error.
    errno = 0;
    const int result = SSL_connect(ssl_);
    IoFault fault;
    switch (After(result, true, deadline, fault)) {
      case Step::kDone: return Done{};
      case Step::kRetry: continue;
      case Step::kEnd: return IoFault{false, EofCause(false)};
      case Step::kFailed: return fault;
    }
  }
}

IoOr<Done> TlsStream::WriteAll(std::string_view bytes, const Deadline& deadline) {
  while (!bytes.empty()) {
    ERR_clear_error();
    errno = 0;
    // SSL_write takes an int length, so a larger buffer goes out in pieces of at most INT_MAX
    // bytes.
    const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
    const int result = SSL_write(ssl_, bytes.data(), chunk);
    if (result > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(result));
      continue;
    }
    IoFault fault;
    switch (After(result, false, deadline, fault)) {
      case Step::kDone:
      case Step::kRetry: continue;
      // The peer closing during a write is reported like a broken pipe on the socket.
      case Step::kEnd: return IoFault{false, socket_->TransferFault(false, EPIPE)};
      case Step::kFailed: return fault;
    }
  }
  return Done{};
}

IoOr<std::size_t> TlsStream::ReadSome(char* buffer, std::size_t size, const Deadline& deadline) {
  for (;;) {
    ERR_clear_error();
    errno = 0;
    const int result = SSL_read(ssl_, buffer, static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
    if (result > 0) return static_cast<std::size_t>(result);
    IoFault fault;
    switch (After(result, true, deadline, fault)) {
      case Step::kDone:
      case Step::kRetry: continue;
      case Step::kEnd: return std::size_t{0};
      case Step::kFailed: return fault;
    }
  }
}

}  // namespace rates::detail
