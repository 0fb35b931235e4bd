#pragma once
// The set of trusted root certificates; the only trust a connection gets.
#include <memory>
#include <span>

#include "certs/root_bundle.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace rates::detail {

// Built once, then only read: one store may serve any number of connections at the same time.
//
// The store keeps each certificate as DER bytes found by subject hash; a certificate is parsed only when
// a chain being verified asks for that subject (parsing all 148 roots up front would cost tens of
// milliseconds of every run, most of it spent on public keys never used). One that turns out not to
// parse is never trusted.
class TrustStore {
 public:
  // The roots as the build embeds them: nothing is copied or decoded. `roots` must be ordered by
  // subject hash and outlive the store (the embedded roots are static). No roots: every verification
  // fails.
  explicit TrustStore(std::span<const certs::Root> roots);

  // Makes this store the connection's only source of trust, replacing whatever the context had. The
  // OpenSSL store is made on the first call, so a run that connects nowhere does no OpenSSL work.
  // False when OpenSSL could not allocate it; the connection must not go on then.
  [[nodiscard]] bool InstallInto(SSL_CTX* ctx) const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace rates::detail
