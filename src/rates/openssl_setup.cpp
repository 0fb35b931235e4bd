// ERR_load_SSL_strings is the one way to load the TLS library's error texts after start-up; OpenSSL 3
// marks it deprecated, and builds of OpenSSL without deprecated interfaces lack it (see below).
#define OPENSSL_SUPPRESS_DEPRECATED
#include "rates/detail/openssl_setup.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cstdint>
#include <mutex>

namespace rates::detail {
namespace {

#ifndef OPENSSL_NO_DEPRECATED_3_0
constexpr bool kTlsTextsLater = true;
#else
constexpr bool kTlsTextsLater = false;  // loaded with the first TLS context, as OpenSSL does by default
#endif

}  // namespace

void InitOpenSslOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::uint64_t options = OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS;
    if (kTlsTextsLater) options |= OPENSSL_INIT_NO_LOAD_SSL_STRINGS;
    OPENSSL_init_ssl(options, nullptr);
  });
}

void LoadTlsErrorTexts() {
#ifndef OPENSSL_NO_DEPRECATED_3_0
  static std::once_flag once;
  std::call_once(once, [] { ERR_load_SSL_strings(); });
#endif
}

}  // namespace rates::detail
