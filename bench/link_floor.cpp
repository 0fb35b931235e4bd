// Prints one line, having been linked against a set of libraries it never calls: what merely loading
// them (mapping, relocation, constructors) costs a process, as a floor under the program's own runs.
#include <cstdio>

#if defined(FLOOR_CURL)
#include <curl/curl.h>
#endif
#if defined(FLOOR_OPENSSL) || defined(FLOOR_CURL)
#include <openssl/ssl.h>
#include <zlib.h>
#endif

int main(int argc, char**) {
  // Never true: the calls only keep the libraries on the list of needed ones.
  if (argc > 1000) {
#if defined(FLOOR_CURL)
    curl_easy_cleanup(curl_easy_init());
#endif
#if defined(FLOOR_OPENSSL) || defined(FLOOR_CURL)
    SSL_CTX_free(SSL_CTX_new(TLS_client_method()));
    std::puts(zlibVersion());
#endif
  }
  std::puts("linked");
  return 0;
}
