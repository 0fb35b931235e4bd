#include "rates/detail/trust_store.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "rates/detail/certificate_subject.h"
#include "rates/detail/tls_libraries.h"

namespace rates::detail {

// The certificates a store may trust, ordered by subject hash; owned by the store's lookup once the
// store exists. Built from PEM text at run time, it also holds the bytes the roots point into.
struct RootSet {
  std::vector<std::string> der;
  std::vector<certs::Root> owned;
  std::span<const certs::Root> roots;
};

struct TrustStore::Shared {
  std::unique_ptr<RootSet> roots;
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

bool SubjectHash(std::string_view encodedName, std::uint32_t& hash) {
  const auto* p = reinterpret_cast<const unsigned char*>(encodedName.data());
  X509_NAME* name = d2i_X509_NAME(nullptr, &p, static_cast<long>(encodedName.size()));
  if (name == nullptr) return false;
  int ok = 0;
  hash = static_cast<std::uint32_t>(X509_NAME_hash_ex(name, nullptr, nullptr, &ok));
  X509_NAME_free(name);
  return ok == 1;
}

bool ByHash(const certs::Root& a, const certs::Root& b) { return a.subjectHash < b.subjectHash; }

// Called by verification when it needs the certificates with a given subject and the store holds
// none yet: parses the candidates and adds them to the store, as a directory lookup would.
int LookUpBySubject(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name, X509_OBJECT* ret) {
  if (type != X509_LU_X509) return 0;
  const auto* roots = static_cast<const RootSet*>(X509_LOOKUP_get_method_data(lookup));
  X509_STORE* store = X509_LOOKUP_get_store(lookup);
  int ok = 0;
  const auto hash = static_cast<std::uint32_t>(X509_NAME_hash_ex(name, nullptr, nullptr, &ok));
  if (roots == nullptr || store == nullptr || ok != 1) return 0;

  bool added = false;
  const auto [first, last] = std::equal_range(roots->roots.begin(), roots->roots.end(), certs::Root{hash, {}}, ByHash);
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

void FreeRoots(X509_LOOKUP* lookup) { delete static_cast<RootSet*>(X509_LOOKUP_get_method_data(lookup)); }

X509_LOOKUP_METHOD* BundleLookup() {
  static X509_LOOKUP_METHOD* const method = [] {
    X509_LOOKUP_METHOD* m = X509_LOOKUP_meth_new("tesqual root bundle");
    X509_LOOKUP_meth_set_get_by_subject(m, LookUpBySubject);
    X509_LOOKUP_meth_set_free(m, FreeRoots);
    return m;
  }();
  return method;
}

// The DER bytes of the CERTIFICATE blocks without headers, each distinct one once, in bundle order.
std::vector<std::string> CertificateBlocks(std::string_view pem) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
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
      if (seen.insert(der).second) out.push_back(std::move(der));
    }
    OPENSSL_free(type);
    OPENSSL_free(header);
    OPENSSL_free(data);
  }
  BIO_free(bio);
  ERR_clear_error();
  return out;
}

}  // namespace

std::vector<IndexedCertificate> IndexPemBundle(std::string_view pem) {
  InitOpenSslOnce();  // this can be the client's first OpenSSL call
  std::vector<IndexedCertificate> out;
  for (std::string& der : CertificateBlocks(pem)) {
    const auto subject = CertificateSubject(der);
    std::uint32_t hash = 0;
    if (!subject || !SubjectHash(*subject, hash)) continue;
    out.push_back({hash, std::move(der)});
  }
  ERR_clear_error();
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.subjectHash < b.subjectHash; });
  return out;
}

TrustStore::TrustStore() : TrustStore(std::make_unique<RootSet>()) {}

TrustStore::TrustStore(std::unique_ptr<RootSet> roots) : shared_(std::make_shared<Shared>()) {
  shared_->roots = std::move(roots);
}

TrustStore TrustStore::FromIndex(std::span<const certs::Root> roots) {
  auto held = std::make_unique<RootSet>();
  held->roots = roots;
  return TrustStore(std::move(held));
}

TrustStore TrustStore::FromPem(std::string_view pem) {
  auto held = std::make_unique<RootSet>();
  std::vector<IndexedCertificate> indexed = IndexPemBundle(pem);
  held->der.reserve(indexed.size());  // no reallocation: the roots below point into these strings
  for (IndexedCertificate& c : indexed) {
    held->der.push_back(std::move(c.der));
    held->owned.push_back({c.subjectHash, held->der.back()});
  }
  held->roots = held->owned;
  return TrustStore(std::move(held));
}

void TrustStore::InstallInto(SSL_CTX* ctx) const {
  Shared& shared = *shared_;
  std::call_once(shared.made, [&shared] {
    shared.store = std::shared_ptr<X509_STORE>(X509_STORE_new(), X509_STORE_free);
    X509_LOOKUP* lookup = X509_STORE_add_lookup(shared.store.get(), BundleLookup());
    if (lookup != nullptr && X509_LOOKUP_set_method_data(lookup, shared.roots.get()) == 1) {
      static_cast<void>(shared.roots.release());  // freed with the lookup, when the store goes
    }
  });
  SSL_CTX_set1_cert_store(ctx, shared.store.get());
  // Every certificate of the store is an anchor in its own right, whether or not it is self-signed.
  X509_VERIFY_PARAM_set_flags(SSL_CTX_get0_param(ctx), X509_V_FLAG_PARTIAL_CHAIN);
}

}  // namespace rates::detail
