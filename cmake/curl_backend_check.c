/* Configure-time check: exits 0 when the linked libcurl does TLS with OpenSSL, whose SSL_CTX the
   program's TLS set-up configures. Prints libcurl's version and its TLS back end either way. */
#include <curl/curl.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  const char* ssl = info->ssl_version ? info->ssl_version : "none";
  printf("%s with %s", info->version, ssl);
  return strncmp(ssl, "OpenSSL/", 8) == 0 ? 0 : 1;
}
