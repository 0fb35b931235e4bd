#pragma once
// One TLS connection after its handshake: reads and writes through OpenSSL under the deadline.
#include <memory>

#include "rates/detail/byte_stream.h"
#include "rates/detail/socket_stream.h"

typedef struct ssl_st SSL;

namespace rates::detail {

class TlsSession;

class TlsStream : public ByteStream {
 public:
  // Takes `ssl`, set up on `socket`'s descriptor by `session`, whose facts word its failures.
  TlsStream(SSL* ssl, std::unique_ptr<SocketStream> socket, TlsSession& session);
  ~TlsStream() override;
  TlsStream(const TlsStream&) = delete;
  TlsStream& operator=(const TlsStream&) = delete;

  // Runs the client's side of the handshake, the certificate checks included.
  IoOr<Done> Handshake(const Deadline& deadline);

  IoOr<Done> WriteAll(std::string_view bytes, const Deadline& deadline) override;
  // The peer's end of the connection, with or without its close_notify, reads as 0: whether the reply
  // was complete by then is for its framing to say.
  IoOr<std::size_t> ReadSome(char* buffer, std::size_t size, const Deadline& deadline) override;

 private:
  enum class Step { kDone, kRetry, kEnd, kFailed };
  // What an OpenSSL call that returned `result` means; waits for the socket when it asks to.
  Step After(int result, bool reading, const Deadline& deadline, IoFault& fault);

  SSL* ssl_;
  std::unique_ptr<SocketStream> socket_;
  TlsSession& session_;
};

}  // namespace rates::detail
