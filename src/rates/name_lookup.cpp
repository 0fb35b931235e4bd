#include "rates/detail/name_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "rates/detail/failure_text.h"
#include "text/ascii.h"
#include "text/ip_address.h"

namespace rates::detail {
namespace {

// Shared by the waiting caller and the looking-up thread, which may outlive it.
struct Lookup {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  int code = 0;   // getaddrinfo's result
  int error = 0;  // errno, for EAI_SYSTEM
  std::vector<std::string> addresses;
};

std::string AddressOf(const addrinfo* entry) {
  char text[INET6_ADDRSTRLEN] = {0};
  if (entry->ai_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr, text, sizeof text);
    return text;
  }
  if (entry->ai_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr, text, sizeof text);
    return "[" + std::string(text) + "]";
  }
  return {};
}

void Run(const std::shared_ptr<Lookup>& lookup, const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  errno = 0;
  const int code = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  const int error = errno;
  std::vector<std::string> addresses;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    std::string address = AddressOf(entry);
    if (!address.empty()) addresses.push_back(std::move(address));
  }
  if (found != nullptr) freeaddrinfo(found);
  {
    std::lock_guard lock(lookup->mutex);
    lookup->finished = true;
    lookup->code = code;
    lookup->error = error;
    lookup->addresses = std::move(addresses);
  }
  lookup->done.notify_all();
}

}  // namespace

bool NeedsNameLookup(const std::string& host) {
  const std::string lowered = text::AsciiLowered(host);
  return !text::IsIpAddress(host) && lowered != "localhost" && !lowered.ends_with(".localhost");
}

CauseOr<std::vector<std::string>> LookUpName(const std::string& host, std::chrono::milliseconds timeout) {
  auto lookup = std::make_shared<Lookup>();
  try {
    std::thread([lookup, host] { Run(lookup, host); }).detach();
  } catch (const std::system_error& error) {
    return Cause{LookupFailureCause(host, EAI_SYSTEM, error.code().value())};
  }
  std::unique_lock lock(lookup->mutex);
  if (!lookup->done.wait_for(lock, timeout, [&] { return lookup->finished; })) return Cause{HeadersTimeoutCause()};
  if (lookup->code != 0) return Cause{LookupFailureCause(host, lookup->code, lookup->error)};
  if (lookup->addresses.empty()) return Cause{LookupFailureCause(host, EAI_NONAME, 0)};
  return std::move(lookup->addresses);
}

}  // namespace rates::detail
