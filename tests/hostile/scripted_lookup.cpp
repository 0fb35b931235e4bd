// Preloaded into the program to stand in for the system's resolver, answering every look-up at once
// as TESQUAL_TEST_LOOKUP says: "LOOPBACK" (127.0.0.1), "REFUSING" (the addresses 127.0.0.2 up to
// 127.0.0.N+1, on which nothing listens, then 127.0.0.1; N from TESQUAL_TEST_LOOKUP_REFUSING),
// "EMFILE" (no descriptor left for the resolver's socket: EAI_SYSTEM with errno), "EAI_AGAIN" (no
// answer for now), or else no such name. With TESQUAL_TEST_LOOKUP_LOG set, each name looked up is
// appended to that file, one a line.
#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

bool Is(const char* mode, const char* name) { return mode != nullptr && strcmp(mode, name) == 0; }

// Entries of one block each, as the C library's own freeaddrinfo expects to free them.
addrinfo* Entry(in_addr_t address, const char* service, addrinfo* next) {
  auto* entry = static_cast<addrinfo*>(calloc(1, sizeof(addrinfo) + sizeof(sockaddr_in)));
  if (entry == nullptr) return nullptr;
  auto* in = reinterpret_cast<sockaddr_in*>(entry + 1);
  in->sin_family = AF_INET;
  in->sin_addr.s_addr = htonl(address);
  in->sin_port = htons(static_cast<uint16_t>(service != nullptr ? atoi(service) : 0));
  entry->ai_family = AF_INET;
  entry->ai_socktype = SOCK_STREAM;
  entry->ai_protocol = IPPROTO_TCP;
  entry->ai_addrlen = sizeof(sockaddr_in);
  entry->ai_addr = reinterpret_cast<sockaddr*>(in);
  entry->ai_next = next;
  return entry;
}

void Log(const char* name) {
  const char* path = getenv("TESQUAL_TEST_LOOKUP_LOG");
  if (path == nullptr) return;
  if (FILE* log = fopen(path, "a")) {
    fprintf(log, "%s\n", name != nullptr ? name : "");
    fclose(log);
  }
}

}  // namespace

extern "C" int getaddrinfo(const char* name, const char* service, const addrinfo*, addrinfo** result) {
  Log(name);
  const char* mode = getenv("TESQUAL_TEST_LOOKUP");
  if (Is(mode, "LOOPBACK") || Is(mode, "REFUSING")) {
    const char* count = getenv("TESQUAL_TEST_LOOKUP_REFUSING");
    const int refusing = Is(mode, "REFUSING") && count != nullptr ? atoi(count) : 0;
    addrinfo* list = Entry(INADDR_LOOPBACK, service, nullptr);
    for (int i = refusing; i >= 1 && list != nullptr; --i) list = Entry(INADDR_LOOPBACK + 1 + i, service, list);
    *result = list;
    return *result != nullptr ? 0 : EAI_MEMORY;
  }
  if (Is(mode, "EMFILE")) {
    errno = EMFILE;
    return EAI_SYSTEM;
  }
  if (Is(mode, "EAI_AGAIN")) return EAI_AGAIN;
  return EAI_NONAME;
}
