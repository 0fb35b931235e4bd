// Preloaded into the program to stand in for a name server that never answers: every name look-up
// blocks for 12 seconds and then fails, as a resolver does when its queries go unanswered.
#include <netdb.h>
#include <unistd.h>

extern "C" int getaddrinfo(const char*, const char*, const addrinfo*, addrinfo**) {
  sleep(12);
  return EAI_AGAIN;
}
