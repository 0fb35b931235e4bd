#pragma once
// The set of trusted root certificates, built from PEM text; the only trust a connection gets.
#include <cstddef>
#include <memory>
#include <string_view>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct x509_store_st X509_STORE;

namespace rates::detail {

// Built once, then only read: one store may serve any number of connections at the same time. How the
// certificates are held stays behind InstallInto(), so that they could be parsed on demand instead.
class TrustStore {
 public:
  // An empty store: every verification fails.
  TrustStore();

  // Takes the CERTIFICATE blocks without PEM headers that parse as X.509, each distinct one once.
  // Everything else in the text is skipped without a word.
  static TrustStore FromPem(std::string_view pem);

  std::size_t size() const { return count_; }

  // Makes this store the connection's only source of trust, replacing whatever the context had.
  void InstallInto(SSL_CTX* ctx) const;

 private:
  std::shared_ptr<X509_STORE> store_;
  std::size_t count_ = 0;
};

}  // namespace rates::detail
