#pragma once
// A connected TCP socket: the descriptor, both ends' addresses for failure texts, and plain reads and
// writes under the deadline.
#include <string>

#include "rates/detail/byte_stream.h"

namespace rates::detail {

class SocketStream : public ByteStream {
 public:
  // Takes a connected, non-blocking descriptor; `remote` is the peer as "ip:port" ("[ip]:port" for IPv6).
  SocketStream(int fd, std::string remote);
  ~SocketStream() override;
  SocketStream(const SocketStream&) = delete;
  SocketStream& operator=(const SocketStream&) = delete;

  IoOr<Done> WriteAll(std::string_view bytes, const Deadline& deadline) override;
  IoOr<std::size_t> ReadSome(char* buffer, std::size_t size, const Deadline& deadline) override;

  int fd() const { return fd_; }
  const std::string& remote() const { return remote_; }

  // Waits until the socket is readable (`forWriting` false) or writable; false when the deadline passed.
  bool WaitFor(bool forWriting, const Deadline& deadline) const;
  // "read tcp LOCAL->REMOTE: read: <errno words>", or the same for a write.
  Cause TransferFault(bool reading, int error) const;

 private:
  int fd_;
  std::string remote_;
};

}  // namespace rates::detail
