// Prints one line, having been linked against the program's libraries, which it never calls: what merely
// loading them (mapping, relocation, constructors) costs a process, as a floor under the program's runs.
#include <openssl/ssl.h>
#include <zlib.h>

#include <cstdio>

int main(int argc, char**) {
  // Never true: the calls only keep the libraries on the list of needed ones.
  if (argc > 1000) {
    SSL_CTX_free(SSL_CTX_new(TLS_client_method()));
    std::puts(zlibVersion());
  }
  std::puts("linked");
  return 0;
}
