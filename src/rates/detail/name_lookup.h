#pragma once
// The client's own name look-up: started before the TLS set-up so that both run at once, bounded by
// the deadline, and a failure known by the resolver's code and errno.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rates/detail/byte_stream.h"
#include "rates/detail/socket_address.h"

namespace rates::detail {

// The addresses of a host that needs no look-up: an address itself, or localhost and the names under
// it, which are the loopback addresses.
std::optional<std::vector<SocketAddress>> AddressesWithoutLookup(const std::string& host);

// One look-up, on a thread of its own from construction. Nothing can stop a look-up in progress, so a
// thread still waiting for the resolver when the deadline passes is left behind; the process ends soon
// after the failure is reported.
class NameLookup {
 public:
  explicit NameLookup(std::string host);

  // The addresses as the system's resolver orders them, or why there are none: "dial tcp: lookup HOST:
  // ..." in the system's words; timed out when the deadline passes first.
  IoOr<std::vector<SocketAddress>> Await(const Deadline& deadline);

  struct Shared;

 private:
  std::string host_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace rates::detail
