/*
 * Races connection attempts over the given addresses. Connect interleaves them by family and sets
 * the port, and a Dialer starts them one by one, polling all in flight until one connects or the
 * deadline passes. A new attempt starts when none is in flight, 200 ms after the previous start,
 * or at once after one fails. The first to connect is returned, and the destructor closes every
 * other socket still open.
 */
#include "rates/detail/connector.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "rates/detail/failure_text.h"

namespace rates::detail {
namespace {

using Clock = Deadline::Clock;

constexpr std::chrono::milliseconds kFallbackDelay{200};

struct Attempt {
  int fd;
  SocketAddress address;
};

// The addresses with the families taking turns, the first address's family first.
std::vector<SocketAddress> Interleaved(const std::vector<SocketAddress>& addresses) {
  if (addresses.empty()) return {};
  std::vector<SocketAddress> first;
  std::vector<SocketAddress> other;
  // Example: A and B of IPv4 then C of IPv6 give the order A, C, B.
  for (const SocketAddress& address : addresses) {
    (address.family() == addresses.front().family() ? first : other).push_back(address);
  }
  std::vector<SocketAddress> out;
  for (std::size_t i = 0; i < first.size() || i < other.size(); ++i) {
    if (i < first.size()) out.push_back(first[i]);
    if (i < other.size()) out.push_back(other[i]);
  }
  return out;
}

Cause DialFault(const SocketAddress& address, const char* call, int error) {
  return Cause{"dial tcp " + address.Text() + ": " + call + ": " + ErrnoText(error)};
}

int NewSocket(int family) {
#ifdef SOCK_CLOEXEC
  return socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
#else
  // Without SOCK_CLOEXEC (not in POSIX before 2024) the flags are set right after.
  const int fd = socket(family, SOCK_STREAM, 0);
  if (fd >= 0 && (fcntl(fd, F_SETFD, FD_CLOEXEC) == -1 || fcntl(fd, F_SETFL, O_NONBLOCK) == -1)) {
    // errno is saved across close so the caller reports the fcntl failure, not whatever close
    // leaves.
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
#endif
}

class Dialer {
 public:
  Dialer(std::vector<SocketAddress> order, const Deadline& deadline) : order_(std::move(order)), deadline_(deadline) {}
  ~Dialer() {
    for (const Attempt& attempt : inFlight_) close(attempt.fd);
  }
  Dialer(const Dialer&) = delete;
  Dialer& operator=(const Dialer&) = delete;

  IoOr<std::unique_ptr<SocketStream>> Run() {
    for (;;) {
      // Keeps starting attempts until one is in flight and its fallback delay has not yet run out;
      // a connection made at once ends the race.
      while (next_ < order_.size() && (inFlight_.empty() || Clock::now() >= nextStart_)) {
        if (auto connected = Start(order_[next_++])) return connected;
      }
      // Reached only when every address has been started and none is in flight, so the last
      // attempt's failure (or the no-address text) is returned.
      if (inFlight_.empty()) return IoFault{false, lastFault_};
      std::vector<pollfd> entries;
      for (const Attempt& attempt : inFlight_) entries.push_back({attempt.fd, POLLOUT, 0});
      // With addresses left to try, poll also wakes when the next attempt is due.
      const Clock::time_point wake = next_ < order_.size() ? std::min(nextStart_, deadline_.at()) : deadline_.at();
      const int ready = poll(entries.data(), entries.size(), Deadline::PollMillisecondsUntil(wake));
      if (ready < 0 && errno != EINTR) return IoFault{false, DialFault(inFlight_.front().address, "poll", errno)};
      // A poll time-out or interruption loops back, so an attempt that has come due can start.
      if (ready <= 0) {
        if (deadline_.passed()) return IoFault::TimedOut();
        continue;
      }
      // Runs backwards because Finish erases its attempt from inFlight_, whose order matches
      // entries; the lower indices still to visit stay valid.
      for (std::size_t i = entries.size(); i-- > 0;) {
        if (entries[i].revents == 0) continue;
        if (auto connected = Finish(i)) return connected;
      }
    }
  }

 private:
  using Outcome = std::unique_ptr<SocketStream>;

  // A connection that is up, handed over with TCP_NODELAY set.
  Outcome Connected(int fd, const SocketAddress& address) {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return std::make_unique<SocketStream>(fd, address.Text());
  }

  // Starts an attempt; the stream when it connected at once.
  Outcome Start(const SocketAddress& address) {
    const int fd = NewSocket(address.family());
    if (fd < 0) {
      lastFault_ = DialFault(address, "socket", errno);
      return nullptr;
    }
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) == 0) {
      return Connected(fd, address);
    }
    // An interrupted non-blocking connect goes on in the background, so EINTR is kept as an
    // attempt in flight.
    if (errno != EINPROGRESS && errno != EINTR) {
      lastFault_ = DialFault(address, "connect", errno);
      close(fd);
      return nullptr;
    }
    inFlight_.push_back({fd, address});
    nextStart_ = Clock::now() + kFallbackDelay;
    return nullptr;
  }

  // An attempt in flight has an answer; the stream when it is a connection. A refusal lets the next
  // address start at once.
  Outcome Finish(std::size_t index) {
    const Attempt attempt = inFlight_[index];
    // Removed before Connected takes the descriptor, so the destructor cannot close the winning
    // socket.
    inFlight_.erase(inFlight_.begin() + static_cast<std::ptrdiff_t>(index));
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(attempt.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error == 0) return Connected(attempt.fd, attempt.address);
    lastFault_ = DialFault(attempt.address, "connect", error);
    close(attempt.fd);
    // A failed attempt makes the next address due at once.
    nextStart_ = Clock::now();
    return nullptr;
  }

  std::vector<SocketAddress> order_;
  // A reference: the Dialer must not outlive the deadline it was given, which Connect keeps by
  // running it as a temporary.
  const Deadline& deadline_;
  std::size_t next_ = 0;
  Clock::time_point nextStart_ = Clock::now();
  std::vector<Attempt> inFlight_;
  Cause lastFault_{"dial tcp: no address"};
};

}  // namespace

IoOr<std::unique_ptr<SocketStream>> Connect(const std::vector<SocketAddress>& addresses, std::uint16_t port,
                                            const Deadline& deadline) {
  std::vector<SocketAddress> order = Interleaved(addresses);
  for (SocketAddress& address : order) address.SetPort(port);
  return Dialer(std::move(order), deadline).Run();
}

}  // namespace rates::detail
