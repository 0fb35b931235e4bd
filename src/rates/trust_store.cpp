#include "rates/detail/trust_store.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>

namespace rates::detail {

using Roots = std::span<const certs::Root>;

// The certificates a store may trust, ordered by subject hash, and the OpenSSL store made from them
// on first use (null when it could not be made).
struct TrustStore::Shared {
  Roots roots;
  std::once_flag made;
  std::shared_ptr<X509_STORE> store;
};

namespace {

// The DER bytes as exactly one X.509 certificate, or null.
X509* ParseCertificate(std::string_view der) {
  const auto* start = reinterpret_cast<const unsigned char*>(der.data());
  const unsigned char* p = start;
  X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
  if (cert != nullptr && p != start + der.size()) {  // trailing bytes after the certificate
    X509_free(cert);
    return nullptr;
  }
  return cert;
}

bool ByHash(const certs::Root& a, const certs::Root& b) { return a.subjectHash < b.subjectHash; }

// Called by verification when it needs the certificates with a given subject and the store holds
// none yet: parses the candidates and adds them to the store, as a directory lookup would.
int LookUpBySubject(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name, X509_OBJECT* ret) {
  if (type != X509_LU_X509) return 0;
  const auto* roots = static_cast<const Roots*>(X509_LOOKUP_get_method_data(lookup));
  X509_STORE* store = X509_LOOKUP_get_store(lookup);
  int ok = 0;
  const auto hash = static_cast<std::uint32_t>(X509_NAME_hash_ex(name, nullptr, nullptr, &ok));
  if (roots == nullptr || store == nullptr || ok != 1) return 0;

  bool added = false;
  const auto [first, last] = std::equal_range(roots->begin(), roots->end(), certs::Root{hash, {}}, ByHash);
  for (auto it = first; it != last; ++it) {
    X509* cert = ParseCertificate(it->der);
    if (cert == nullptr) continue;
    if (X509_NAME_cmp(X509_get_subject_name(cert), name) == 0 && X509_STORE_add_cert(store, cert) == 1) added = true;
    X509_free(cert);
  }
  ERR_clear_error();
  if (!added) return 0;

  // Hand back the store's own copy. X509_OBJECT_set1_X509 takes a reference that the caller never
  // returns (it takes one more of its own), so that one is given back here, as the lookup interface
  // asks; the store keeps the certificate alive.
  int found = 0;
  X509_STORE_lock(store);
  X509_OBJECT* held = X509_OBJECT_retrieve_by_subject(X509_STORE_get0_objects(store), X509_LU_X509, name);
  X509* cert = held != nullptr ? X509_OBJECT_get0_X509(held) : nullptr;
  if (cert != nullptr && X509_OBJECT_set1_X509(ret, cert) == 1) {
    X509_free(cert);
    found = 1;
  }
  X509_STORE_unlock(store);
  return found;
}

void FreeRoots(X509_LOOKUP* lookup) { delete static_cast<Roots*>(X509_LOOKUP_get_method_data(lookup)); }

X509_LOOKUP_METHOD* BundleLookup() {
  static X509_LOOKUP_METHOD* const method = [] {
    X509_LOOKUP_METHOD* m = X509_LOOKUP_meth_new("tesqual root bundle");
    if (m != nullptr && (X509_LOOKUP_meth_set_get_by_subject(m, LookUpBySubject) != 1 ||
                         X509_LOOKUP_meth_set_free(m, FreeRoots) != 1)) {
      X509_LOOKUP_meth_free(m);
      m = nullptr;
    }
    return m;
  }();
  return method;
}

// The store whose lookup finds `roots`, or null when OpenSSL could not allocate a part of it.
// A connection's context may hold the store after the TrustStore is gone, so the lookup keeps its own
// copy of the span, freed with it.
std::shared_ptr<X509_STORE> MakeStore(Roots roots) {
  X509_LOOKUP_METHOD* method = BundleLookup();
  if (method == nullptr) return nullptr;
  std::shared_ptr<X509_STORE> store(X509_STORE_new(), X509_STORE_free);
  if (!store) return nullptr;
  X509_LOOKUP* lookup = X509_STORE_add_lookup(store.get(), method);
  if (lookup == nullptr) return nullptr;
  std::unique_ptr<Roots> held(new (std::nothrow) Roots(roots));
  if (!held || X509_LOOKUP_set_method_data(lookup, held.get()) != 1) return nullptr;
  static_cast<void>(held.release());  // freed with the lookup, when the store goes
  return store;
}

}  // namespace

TrustStore::TrustStore(std::span<const certs::Root> roots) : shared_(std::make_shared<Shared>()) {
  shared_->roots = roots;
}

bool TrustStore::InstallInto(SSL_CTX* ctx) const {
  Shared& shared = *shared_;
  std::call_once(shared.made, [&shared] { shared.store = MakeStore(shared.roots); });
  if (!shared.store) return false;
  SSL_CTX_set1_cert_store(ctx, shared.store.get());
  // Every certificate of the store is an anchor in its own right, whether or not it is self-signed.
  return X509_VERIFY_PARAM_set_flags(SSL_CTX_get0_param(ctx), X509_V_FLAG_PARTIAL_CHAIN) == 1;
}

}  // namespace rates::detail
