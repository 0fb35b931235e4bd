// The floor under a full run with libcurl: the plain floor's fetch (floor_client.cpp) made through the
// program's static libcurl, set up as the program sets it up (HTTP/1.1 without ALPN, TLS 1.2 or 1.3,
// the same request lines as custom headers, the same trust index installed on libcurl's TLS context,
// no proxy, no content decoding by libcurl), then gunzipped and written out the same way. What it
// spends beyond the plain floor is libcurl's; what the program spends beyond it is the program's own.
//
// Exits 1 with a word on standard error on any failure, so that a broken floor never passes for a fast one.
#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "floor_gunzip.h"
#include "floor_trust.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "curl_floor_client: %s\n", what);
  std::exit(1);
}

constexpr const char* kRequestLines[] = {
    "Host: " FLOOR_HOST ":" FLOOR_PORT,
    "User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/116.0.0.0 Safari/537.36 Edg/116.0.1938.76",
    "Content-Length: 0",
    "Accept: */*",
    "Accept-Language: zh-CN,zh;q=0.9,en;q=0.8,en-GB;q=0.7,en-US;q=0.6",
    "Connection: keep-alive",
    "Content-Type: application/json",
    "Dnt: 1",
    "Origin: " FLOOR_ORIGIN,
    "Referer: " FLOOR_ORIGIN "/",
    "Sec-Ch-Ua: \"Chromium\";v=\"116\", \"Not)A;Brand\";v=\"24\", \"Microsoft Edge\";v=\"116\"",
    "Sec-Ch-Ua-Mobile: ?0",
    "Sec-Ch-Ua-Platform: \"Windows\"",
    "Sec-Fetch-Dest: empty",
    "Sec-Fetch-Mode: cors",
    "Sec-Fetch-Site: same-site",
    "Accept-Encoding: gzip",
};

struct Body {
  char bytes[1 << 16];
  std::size_t size = 0;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* userdata) {
  auto* body = static_cast<Body*>(userdata);
  const std::size_t n = size * count;
  if (n > sizeof body->bytes - body->size) return 0;  // ends the transfer with an error
  std::memcpy(body->bytes + body->size, data, n);
  body->size += n;
  return n;
}

CURLcode OnSslContext(CURL*, void* ctx, void*) {
  return UseFloorTrust(static_cast<SSL_CTX*>(ctx)) ? CURLE_OK : CURLE_SSL_CERTPROBLEM;
}

}  // namespace

int main() {
  OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS |
                       OPENSSL_INIT_NO_LOAD_SSL_STRINGS,
                   nullptr);
  CURL* curl = curl_easy_init();
  curl_slist* lines = nullptr;
  for (const char* line : kRequestLines) {
    curl_slist* grown = curl_slist_append(lines, line);
    if (grown == nullptr) Fail("cannot make the request lines");
    lines = grown;
  }
  static Body body;
  if (curl == nullptr ||
      curl_easy_setopt(curl, CURLOPT_URL, "https://" FLOOR_HOST ":" FLOOR_PORT "/exchanges/ns/getLatest") != CURLE_OK ||
      curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "POST") != CURLE_OK ||
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, lines) != CURLE_OK ||
      curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) != CURLE_OK ||
      curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L) != CURLE_OK ||
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) != CURLE_OK ||
      curl_easy_setopt(curl, CURLOPT_SSLVERSION,
                       static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3)) !=
          CURLE_OK ||
      curl_easy_setopt(curl, CURLOPT_SSL_ENABLE_ALPN, 0L) != CURLE_OK ||
      curl_easy_setopt(curl, CURLOPT_SSL_SESSIONID_CACHE, 0L) != CURLE_OK ||
      curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr) != CURLE_OK ||
      curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr) != CURLE_OK ||
      curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, OnSslContext) != CURLE_OK ||
      curl_easy_setopt(curl, CURLOPT_PROXY, "") != CURLE_OK ||
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody) != CURLE_OK ||
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body) != CURLE_OK) {
    Fail("cannot set up the transfer");
  }
  if (curl_easy_perform(curl) != CURLE_OK) Fail("the fetch failed");
  long code = 0;
  if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK || code != 200) Fail("no 200 reply");

  if (!WriteGunzipped(body.bytes, body.size)) Fail("the body is not one whole gzip stream");

  curl_easy_cleanup(curl);
  curl_slist_free_all(lines);
  return 0;
}
