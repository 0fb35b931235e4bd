// Preloaded into the program to stand in for the system's resolver, answering every look-up at once
// as TESQUAL_TEST_LOOKUP says: "LOOPBACK" (127.0.0.1), "EMFILE" (no descriptor left for the
// resolver's socket: EAI_SYSTEM with errno), "EAI_AGAIN" (no answer for now), or else no such name.
#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <stdlib.h>
#include <string.h>

namespace {

bool Is(const char* mode, const char* name) { return mode != nullptr && strcmp(mode, name) == 0; }

// One entry in one block, as the C library's own freeaddrinfo expects to free it.
addrinfo* Loopback(const char* service) {
  auto* entry = static_cast<addrinfo*>(calloc(1, sizeof(addrinfo) + sizeof(sockaddr_in)));
  if (entry == nullptr) return nullptr;
  auto* address = reinterpret_cast<sockaddr_in*>(entry + 1);
  address->sin_family = AF_INET;
  address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address->sin_port = htons(static_cast<uint16_t>(service != nullptr ? atoi(service) : 0));
  entry->ai_family = AF_INET;
  entry->ai_socktype = SOCK_STREAM;
  entry->ai_protocol = IPPROTO_TCP;
  entry->ai_addrlen = sizeof(sockaddr_in);
  entry->ai_addr = reinterpret_cast<sockaddr*>(address);
  return entry;
}

}  // namespace

extern "C" int getaddrinfo(const char*, const char* service, const addrinfo*, addrinfo** result) {
  const char* mode = getenv("TESQUAL_TEST_LOOKUP");
  if (Is(mode, "LOOPBACK")) {
    *result = Loopback(service);
    return *result != nullptr ? 0 : EAI_MEMORY;
  }
  if (Is(mode, "EMFILE")) {
    errno = EMFILE;
    return EAI_SYSTEM;
  }
  if (Is(mode, "EAI_AGAIN")) return EAI_AGAIN;
  return EAI_NONAME;
}
