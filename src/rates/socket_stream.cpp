/*
 * Wraps a connected socket descriptor, which it owns and closes, as a stream over nonblocking
 * calls. WriteAll and ReadSome try send or recv first; when the call would block, WaitFor sleeps
 * in poll until the socket is ready or the deadline passes, and the call is tried again. Failures
 * become IoFault values whose text names both ends of the connection.
 */
#include "rates/detail/socket_stream.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "rates/detail/failure_text.h"
#include "rates/detail/socket_address.h"

namespace rates::detail {

SocketStream::SocketStream(int fd, std::string remote) : fd_(fd), remote_(std::move(remote)) {}

SocketStream::~SocketStream() {
  if (fd_ >= 0) close(fd_);
}

// Loops because poll can return early on a signal; a zero result ends the wait only once the
// deadline has passed.
bool SocketStream::WaitFor(bool forWriting, const Deadline& deadline) const {
  pollfd entry{fd_, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
  for (;;) {
    const int ready = poll(&entry, 1, deadline.PollMilliseconds());
    if (ready < 0 && errno == EINTR) continue;
    // Readable, writable, or an error or hang-up that the next call reports.
    if (ready != 0) return true;
    if (deadline.passed()) return false;
  }
}

Cause SocketStream::TransferFault(bool reading, int error) const {
  const char* op = reading ? "read" : "write";
  const auto local = SocketAddress::LocalOf(fd_);
  return Cause{std::string(op) + " tcp " + (local ? local->Text() : "?") + "->" + remote_ + ": " + op + ": " +
               ErrnoText(error)};
}

IoOr<Done> SocketStream::WriteAll(std::string_view bytes, const Deadline& deadline) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error rather than a signal that would end the
    // process.
    const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(true, deadline)) return IoFault::TimedOut();
    } else if (sent < 0 && errno != EINTR) {
      return IoFault{false, TransferFault(false, errno)};
    }
  }
  return Done{};
}

IoOr<std::size_t> SocketStream::ReadSome(char* buffer, std::size_t size, const Deadline& deadline) {
  for (;;) {
    const ssize_t got = recv(fd_, buffer, size, 0);
    // Zero is passed on as the end of the stream.
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitFor(false, deadline)) return IoFault::TimedOut();
    } else if (errno != EINTR) {
      return IoFault{false, TransferFault(true, errno)};
    }
  }
}

}  // namespace rates::detail
