#pragma once
// Opening the TCP connection of an exchange.
#include <cstdint>
#include <memory>
#include <vector>

#include "rates/detail/byte_stream.h"
#include "rates/detail/socket_address.h"
#include "rates/detail/socket_stream.h"

namespace rates::detail {

// Connects to `port` of the first of `addresses` that answers. The families take turns (the first
// address's family first); a further attempt starts 200 ms after the last one while earlier ones stay
// in flight, so an address that never answers does not keep a later one from being reached, and at
// once when an attempt is refused or unreachable. The socket is non-blocking, not inherited by child
// processes, and sends small writes at once (TCP_NODELAY). The failure names the last attempt:
// "dial tcp ADDRESS: connect: <errno words>" (or "socket: ..." when none could be made).
IoOr<std::unique_ptr<SocketStream>> Connect(const std::vector<SocketAddress>& addresses, std::uint16_t port,
                                            const Deadline& deadline);

}  // namespace rates::detail
