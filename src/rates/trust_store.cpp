#include "rates/trust_store.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstring>
#include <set>
#include <string>

namespace rates::detail {
namespace {

std::shared_ptr<X509_STORE> NewStore() { return std::shared_ptr<X509_STORE>(X509_STORE_new(), X509_STORE_free); }

// The DER bytes of `der` as one X.509 certificate, or null when they are not exactly one.
X509* ParseCertificate(const unsigned char* der, long len) {
  const unsigned char* p = der;
  X509* cert = d2i_X509(nullptr, &p, len);
  if (cert != nullptr && p != der + len) {  // trailing bytes after the certificate
    X509_free(cert);
    return nullptr;
  }
  return cert;
}

}  // namespace

TrustStore::TrustStore() : store_(NewStore()) {}

TrustStore TrustStore::FromPem(std::string_view pem) {
  TrustStore trust;
  std::set<std::string> seen;  // DER bytes of what was added
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  for (;;) {
    char* type = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long len = 0;
    const std::size_t before = BIO_ctrl_pending(bio);
    if (PEM_read_bio(bio, &type, &header, &data, &len) != 1) {
      const bool noMoreBlocks = ERR_GET_REASON(ERR_peek_last_error()) == PEM_R_NO_START_LINE;
      ERR_clear_error();
      // A damaged block is passed over like any other unusable one; stop only at the end of the text
      // (or if the reader made no progress, which would otherwise loop for ever).
      if (noMoreBlocks || BIO_ctrl_pending(bio) == 0 || BIO_ctrl_pending(bio) == before) break;
      continue;
    }
    if (std::strcmp(type, "CERTIFICATE") == 0 && header[0] == '\0') {
      std::string der(reinterpret_cast<const char*>(data), static_cast<std::size_t>(len));
      if (seen.count(der) == 0) {
        if (X509* cert = ParseCertificate(data, len)) {
          if (X509_STORE_add_cert(trust.store_.get(), cert) == 1) {
            seen.insert(std::move(der));
            ++trust.count_;
          }
          X509_free(cert);
        }
      }
    }
    OPENSSL_free(type);
    OPENSSL_free(header);
    OPENSSL_free(data);
  }
  BIO_free(bio);
  ERR_clear_error();
  return trust;
}

void TrustStore::InstallInto(SSL_CTX* ctx) const {
  SSL_CTX_set1_cert_store(ctx, store_.get());
  // Every certificate of the store is an anchor in its own right, whether or not it is self-signed.
  X509_VERIFY_PARAM_set_flags(SSL_CTX_get0_param(ctx), X509_V_FLAG_PARTIAL_CHAIN);
}

}  // namespace rates::detail
