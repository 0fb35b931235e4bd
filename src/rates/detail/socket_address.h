#pragma once
// An address to connect to, and how failure texts write it.
#include <sys/socket.h>

#include <cstdint>
#include <optional>
#include <string>

namespace rates::detail {

struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;

  int family() const { return storage.ss_family; }
  void SetPort(std::uint16_t port);
  // "ip:port", "[ip]:port" for IPv6.
  std::string Text() const;

  // An IPv4 or IPv6 address in text (IPv6 without brackets); none when `text` is neither.
  static std::optional<SocketAddress> FromText(const std::string& text);
  // The address a descriptor's local end is bound to.
  static std::optional<SocketAddress> LocalOf(int fd);
};

}  // namespace rates::detail
