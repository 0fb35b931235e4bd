#include "rates/detail/openssl_setup.h"

#include <openssl/crypto.h>

#include <mutex>

namespace rates::detail {

void InitOpenSslOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS,
                        nullptr);
  });
}

}  // namespace rates::detail
