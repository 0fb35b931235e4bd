// Preloaded into the program to stand in for a process that has used up its descriptors just before it
// connects: every TCP socket() fails with EMFILE, while the loader, the trust store and the rest go on.
#include <dlfcn.h>
#include <errno.h>
#include <sys/socket.h>

extern "C" int socket(int domain, int type, int protocol) {
  if ((domain == AF_INET || domain == AF_INET6) && (type & 0xf) == SOCK_STREAM) {
    errno = EMFILE;
    return -1;
  }
  using Socket = int (*)(int, int, int);
  static const auto real = reinterpret_cast<Socket>(dlsym(RTLD_NEXT, "socket"));
  return real(domain, type, protocol);
}
