#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "lineout/lineout.h"

namespace lineout {
namespace {

// Blocks until the descriptor can take more bytes (or reports why not, which the next write shows).
bool WaitUntilWritable(int fd) {
  pollfd target{.fd = fd, .events = POLLOUT, .revents = 0};
  for (;;) {
    if (::poll(&target, 1, -1) > 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

void FdLineOutput::WriteLine(std::string_view line) {
  while (!line.empty()) {
    const ssize_t written = ::write(fd_, line.data(), line.size());
    if (written > 0) {
      line.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    // A non-blocking descriptor that is full now will take the line once its reader catches up.
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitUntilWritable(fd_)) continue;
    return;  // a real write error: the line is lost and the caller goes on with the next one
  }
}

}  // namespace lineout
