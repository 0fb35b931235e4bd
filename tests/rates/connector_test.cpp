// Connecting: the order of addresses, moving on from one that refuses or stays silent, the deadline.
#include "rates/detail/connector.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using rates::detail::Connect;
using rates::detail::Deadline;
using rates::detail::SocketAddress;

// A listening socket on `ip`; port 0 takes a free one. `backlog` 0 with one connection left waiting
// makes a listener whose further connections are never answered.
class Listener {
 public:
  Listener(const char* ip, std::uint16_t port, int backlog = 16) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, ip, &address.sin_addr);
    const int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd_, backlog) != 0) {
      throw std::runtime_error("listen");
    }
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~Listener() {
    close(fd_);
    for (int fd : waiting_) close(fd);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  std::uint16_t port() const { return port_; }

  // Fills the queue of a listener made with backlog 0, so that it answers no further connection.
  void FillQueue(const char* ip) {
    for (int i = 0; i < 2; ++i) {
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(port_);
      inet_pton(AF_INET, ip, &address.sin_addr);
      connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      waiting_.push_back(fd);
    }
    usleep(50'000);  // the handshakes of the waiting connections complete
  }

 private:
  int fd_;
  std::uint16_t port_ = 0;
  std::vector<int> waiting_;
};

std::vector<SocketAddress> Addresses(const std::vector<const char*>& ips) {
  std::vector<SocketAddress> out;
  for (const char* ip : ips) out.push_back(*SocketAddress::FromText(ip));
  return out;
}

std::chrono::milliseconds Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// Nothing listens on the other loopback addresses at the live port: each refuses at once, and the
// next is tried at once, not after a timer.
TEST(Connector, RefusedAddressesAreLeftAtOnce) {
  Listener live("127.0.0.1", 0);
  const auto start = std::chrono::steady_clock::now();
  auto connected = Connect(Addresses({"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6", "127.0.0.1"}),
                           live.port(), Deadline::After(5s));
  ASSERT_TRUE(connected.ok()) << connected.error().cause.text;
  EXPECT_EQ(connected.value()->remote(), "127.0.0.1:" + std::to_string(live.port()));
  // Five fallback delays would be a second; refusals take no delay at all.
  EXPECT_LT(Since(start), 1000ms);
}

// An address that never answers keeps the attempt open while the next one starts.
TEST(Connector, SilentAddressDoesNotHoldBackTheNext) {
  Listener live("127.0.0.1", 0);
  Listener silent("127.0.0.7", live.port(), 0);
  silent.FillQueue("127.0.0.7");
  const auto start = std::chrono::steady_clock::now();
  auto connected = Connect(Addresses({"127.0.0.7", "127.0.0.1"}), live.port(), Deadline::After(5s));
  ASSERT_TRUE(connected.ok()) << connected.error().cause.text;
  EXPECT_EQ(connected.value()->remote(), "127.0.0.1:" + std::to_string(live.port()));
  EXPECT_LT(Since(start), 2500ms);
}

TEST(Connector, FailureNamesTheLastAttempt) {
  std::uint16_t closedPort = 0;
  {
    Listener gone("127.0.0.1", 0);
    closedPort = gone.port();
  }
  auto connected = Connect(Addresses({"127.0.0.2", "127.0.0.1"}), closedPort, Deadline::After(5s));
  ASSERT_FALSE(connected.ok());
  EXPECT_FALSE(connected.error().timedOut);
  EXPECT_EQ(connected.error().cause.text,
            "dial tcp 127.0.0.1:" + std::to_string(closedPort) + ": connect: connection refused");
}

TEST(Connector, DeadlineEndsASilentAttempt) {
  Listener silent("127.0.0.8", 0, 0);
  silent.FillQueue("127.0.0.8");
  const auto start = std::chrono::steady_clock::now();
  auto connected = Connect(Addresses({"127.0.0.8"}), silent.port(), Deadline::After(300ms));
  ASSERT_FALSE(connected.ok());
  EXPECT_TRUE(connected.error().timedOut);
  EXPECT_GE(Since(start), 300ms);
}

}  // namespace
