#pragma once
// The set of trusted root certificates, built from PEM text; the only trust a connection gets.
#include <cstddef>
#include <memory>
#include <string_view>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct x509_store_st X509_STORE;

namespace rates::detail {

// Built once, then only read: one store may serve any number of connections at the same time.
//
// Start-up keeps each certificate as DER bytes indexed by subject; a certificate is parsed only when
// a chain being verified asks for that subject (parsing all 148 roots up front would cost tens of
// milliseconds of every run, most of it spent on public keys never used).
class TrustStore {
 public:
  // An empty store: every verification fails.
  TrustStore();

  // Takes the CERTIFICATE blocks without PEM headers, each distinct one once. Text outside the blocks
  // and blocks of other kinds are skipped without a word; so is a block whose bytes do not have the
  // shape of a certificate, and one that turns out not to parse is never trusted.
  static TrustStore FromPem(std::string_view pem);

  // The number of certificates taken.
  std::size_t size() const { return count_; }

  // Makes this store the connection's only source of trust, replacing whatever the context had.
  void InstallInto(SSL_CTX* ctx) const;

 private:
  std::shared_ptr<X509_STORE> store_;
  std::size_t count_ = 0;
};

}  // namespace rates::detail
