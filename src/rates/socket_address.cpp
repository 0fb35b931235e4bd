/*
 * Converts socket addresses to and from text. A parsed IPv4 or IPv6 literal, or a socket's local
 * address, is held in a sockaddr_storage, and its family field decides which address view each
 * method reads or writes. Text shows the address and port, with brackets around IPv6.
 */
#include "rates/detail/socket_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace rates::detail {
namespace {

sockaddr_in* AsV4(sockaddr_storage& s) { return reinterpret_cast<sockaddr_in*>(&s); }
sockaddr_in6* AsV6(sockaddr_storage& s) { return reinterpret_cast<sockaddr_in6*>(&s); }
const sockaddr_in* AsV4(const sockaddr_storage& s) { return reinterpret_cast<const sockaddr_in*>(&s); }
const sockaddr_in6* AsV6(const sockaddr_storage& s) { return reinterpret_cast<const sockaddr_in6*>(&s); }

}  // namespace

void SocketAddress::SetPort(std::uint16_t port) {
  // The port is stored in network byte order; any other family is left unchanged.
  if (family() == AF_INET) AsV4(storage)->sin_port = htons(port);
  if (family() == AF_INET6) AsV6(storage)->sin6_port = htons(port);
}

std::string SocketAddress::Text() const {
  char text[INET6_ADDRSTRLEN] = {0};
  if (family() == AF_INET) {
    inet_ntop(AF_INET, &AsV4(storage)->sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(AsV4(storage)->sin_port));
  }
  if (family() == AF_INET6) {
    inet_ntop(AF_INET6, &AsV6(storage)->sin6_addr, text, sizeof text);
    return "[" + std::string(text) + "]:" + std::to_string(ntohs(AsV6(storage)->sin6_port));
  }
  // For any family other than IPv4 or IPv6.
  return "?";
}

std::optional<SocketAddress> SocketAddress::FromText(const std::string& text) {
  SocketAddress address;
  if (inet_pton(AF_INET, text.c_str(), &AsV4(address.storage)->sin_addr) == 1) {
    address.storage.ss_family = AF_INET;
    address.length = sizeof(sockaddr_in);
    return address;
  }
  if (inet_pton(AF_INET6, text.c_str(), &AsV6(address.storage)->sin6_addr) == 1) {
    address.storage.ss_family = AF_INET6;
    address.length = sizeof(sockaddr_in6);
    return address;
  }
  return std::nullopt;
}

std::optional<SocketAddress> SocketAddress::LocalOf(int fd) {
  SocketAddress address;
  // getsockname needs the buffer's full size on entry and shrinks it to the size it fills.
  address.length = sizeof address.storage;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address.storage), &address.length) != 0) return std::nullopt;
  return address;
}

}  // namespace rates::detail
