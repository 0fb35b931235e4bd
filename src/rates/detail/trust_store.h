#pragma once
// The set of trusted root certificates; the only trust a connection gets.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "certs/root_bundle.h"

typedef struct ssl_ctx_st SSL_CTX;
typedef struct x509_store_st X509_STORE;

namespace rates::detail {

// A usable certificate of a PEM bundle: its DER bytes and the canonical hash of its subject.
struct IndexedCertificate {
  std::uint32_t subjectHash;
  std::string der;
};

// The CERTIFICATE blocks without PEM headers, each distinct one once, ordered by subject hash (bundle
// order among equal hashes). Text outside the blocks and blocks of other kinds are skipped without a
// word; so is a block whose bytes do not have the shape of a certificate. The build runs this over the
// root bundle (tools/embed_roots), so that the program starts from the finished index.
std::vector<IndexedCertificate> IndexPemBundle(std::string_view pem);

struct RootSet;  // the certificates a store looks in

// Built once, then only read: one store may serve any number of connections at the same time.
//
// The store keeps each certificate as DER bytes found by subject hash; a certificate is parsed only when
// a chain being verified asks for that subject (parsing all 148 roots up front would cost tens of
// milliseconds of every run, most of it spent on public keys never used). One that turns out not to
// parse is never trusted.
class TrustStore {
 public:
  // An empty store: every verification fails.
  TrustStore();

  // The roots the build embedded, as they are: nothing is copied or decoded. `roots` must be ordered
  // by subject hash and outlive the store (the embedded roots are static).
  static TrustStore FromIndex(std::span<const certs::Root> roots);

  // The usable certificates of PEM text (see IndexPemBundle).
  static TrustStore FromPem(std::string_view pem);

  // Makes this store the connection's only source of trust, replacing whatever the context had. The
  // OpenSSL store is made on the first call, so a run that connects nowhere does no OpenSSL work.
  void InstallInto(SSL_CTX* ctx) const;

 private:
  struct Shared;
  explicit TrustStore(std::unique_ptr<RootSet> roots);

  std::shared_ptr<Shared> shared_;
};

}  // namespace rates::detail
