#pragma once
// The client's own name look-up, so that a failed one is known by the resolver's code and errno
// rather than by libcurl's words for it. Its addresses are handed to libcurl for the connection.
#include <chrono>
#include <string>
#include <vector>

#include "rates/detail/failure.h"

namespace rates::detail {

// Whether `host` needs a look-up at all: not an address, and not localhost or a name under it, which
// libcurl answers with the loopback addresses itself.
bool NeedsNameLookup(const std::string& host);

// The addresses of `host` as the system's resolver gives them (IPv6 in brackets), or the cause of the
// failure: "dial tcp: lookup HOST: ..." in the system's words, or the header time-out cause when
// `timeout` passes first. The look-up runs on a thread of its own that is left behind on a time-out,
// as nothing can stop a look-up in progress.
CauseOr<std::vector<std::string>> LookUpName(const std::string& host, std::chrono::milliseconds timeout);

}  // namespace rates::detail
