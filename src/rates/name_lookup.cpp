/*
 * Resolves a host name to IPv4 and IPv6 stream addresses with getaddrinfo on a detached thread, so
 * that the caller can wait against a deadline. The thread and the NameLookup share one Shared
 * block through shared_ptr: the thread fills it under the mutex and notifies, and Await waits on
 * it until the deadline. A caller that times out may go away while the thread runs on, and the
 * thread's own copy of the pointer keeps the block alive. Literal addresses and localhost names
 * are answered without any lookup.
 */
#include "rates/detail/name_lookup.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "rates/detail/failure_text.h"
#include "text/ascii.h"

namespace rates::detail {

// Shared by the waiting caller and the looking-up thread, which may outlive it.
struct NameLookup::Shared {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  int code = 0;   // getaddrinfo's result
  int error = 0;  // errno, for EAI_SYSTEM
  std::vector<SocketAddress> addresses;
};

namespace {

void Run(const std::shared_ptr<NameLookup::Shared>& shared, const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // errno is cleared first so that the value read afterwards comes from this call; it is kept for
  // EAI_SYSTEM.
  errno = 0;
  const int code = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  const int error = errno;
  std::vector<SocketAddress> addresses;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    // Entries of other families, and entries too long for the storage, are skipped.
    if ((entry->ai_family != AF_INET && entry->ai_family != AF_INET6) || entry->ai_addrlen > sizeof(sockaddr_storage)) {
      continue;
    }
    SocketAddress address;
    std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
    address.length = entry->ai_addrlen;
    addresses.push_back(address);
  }
  if (found != nullptr) freeaddrinfo(found);
  {
    std::lock_guard lock(shared->mutex);
    shared->finished = true;
    shared->code = code;
    shared->error = error;
    shared->addresses = std::move(addresses);
  }
  shared->done.notify_all();
}

}  // namespace

std::optional<std::vector<SocketAddress>> AddressesWithoutLookup(const std::string& host) {
  if (auto address = SocketAddress::FromText(host)) return std::vector<SocketAddress>{*address};
  // localhost and the names under it, with or without the root's trailing dot, are loopback.
  std::string lowered = text::AsciiLowered(host);
  if (lowered.ends_with('.')) lowered.pop_back();
  if (lowered == "localhost" || lowered.ends_with(".localhost")) {
    return std::vector<SocketAddress>{*SocketAddress::FromText("127.0.0.1"), *SocketAddress::FromText("::1")};
  }
  return std::nullopt;
}

NameLookup::NameLookup(std::string host) : host_(std::move(host)), shared_(std::make_shared<Shared>()) {
  try {
    std::thread([shared = shared_, host = host_] { Run(shared, host); }).detach();
  } catch (const std::system_error& error) {
    // When no thread can start, the result is stored directly as a system failure with the thread
    // error's code, so Await returns it at once.
    shared_->finished = true;
    shared_->code = EAI_SYSTEM;
    shared_->error = error.code().value();
  }
}

IoOr<std::vector<SocketAddress>> NameLookup::Await(const Deadline& deadline) {
  std::unique_lock lock(shared_->mutex);
  // On timeout the thread is left running; its result is dropped along with the last pointer to
  // Shared.
  if (!shared_->done.wait_until(lock, deadline.at(), [&] { return shared_->finished; })) return IoFault::TimedOut();
  if (shared_->code != 0) return IoFault{false, LookupFailureCause(host_, shared_->code, shared_->error)};
  // A successful lookup that yields no usable address is reported as an unknown name.
  if (shared_->addresses.empty()) return IoFault{false, LookupFailureCause(host_, EAI_NONAME, 0)};
  return shared_->addresses;
}

}  // namespace rates::detail
