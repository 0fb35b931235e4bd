/*
 * Builds an X509_STORE that starts with no certificates and has one custom lookup method. When the
 * verifier asks for a subject, the lookup searches the embedded root index by subject hash, parses
 * the matching DER entries and adds them to the store. UseFloorTrust puts that store on a TLS
 * context and sets verification to accept partial chains and to match the peer against FLOOR_HOST.
 */
#include "floor_trust.h"

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdint>

#include "certs/root_bundle.h"

namespace {

// The verifier asks for the certificates with a subject: the index's entries under its hash, parsed now.
int LookUpBySubject(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name, X509_OBJECT* ret) {
  if (type != X509_LU_X509) return 0;
  X509_STORE* store = X509_LOOKUP_get_store(lookup);
  int ok = 0;
  const auto hash = static_cast<std::uint32_t>(X509_NAME_hash_ex(name, nullptr, nullptr, &ok));
  if (ok != 1) return 0;
  const auto byHash = [](const certs::Root& a, const certs::Root& b) { return a.subjectHash < b.subjectHash; };
  // equal_range requires trustedRoots to be sorted by subjectHash. The probe Root carries only the
  // hash, and several roots may share one hash, so the loop below may see more than one entry.
  const auto [first, last] =
      std::equal_range(certs::trustedRoots.begin(), certs::trustedRoots.end(), certs::Root{hash, {}}, byHash);
  int found = 0;
  for (auto it = first; it != last; ++it) {
    const auto* der = reinterpret_cast<const unsigned char*>(it->der.data());
    X509* cert = d2i_X509(nullptr, &der, static_cast<long>(it->der.size()));
    if (cert == nullptr) continue;
    // A full name compare drops hash collisions. Every matching root is added to the store, but
    // ret receives only the first one.
    if (X509_NAME_cmp(X509_get_subject_name(cert), name) == 0 && X509_STORE_add_cert(store, cert) == 1 && found == 0 &&
        X509_OBJECT_set1_X509(ret, cert) == 1) {
      found = 1;
    }
    X509_free(cert);
  }
  return found;
}

}  // namespace

bool UseFloorTrust(SSL_CTX* ctx) {
  X509_STORE* store = X509_STORE_new();
  X509_LOOKUP_METHOD* method = X509_LOOKUP_meth_new("floor index");
  if (store == nullptr || method == nullptr || X509_LOOKUP_meth_set_get_by_subject(method, LookUpBySubject) != 1 ||
      X509_STORE_add_lookup(store, method) == nullptr) {
    return false;
  }
  SSL_CTX_set_cert_store(ctx, store);
  X509_VERIFY_PARAM* param = SSL_CTX_get0_param(ctx);
  // PARTIAL_CHAIN lets a chain end at any certificate in the store, not only at a self-signed
  // root.
  X509_VERIFY_PARAM_set_flags(param, X509_V_FLAG_PARTIAL_CHAIN);
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS | X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
  return X509_VERIFY_PARAM_set1_host(param, FLOOR_HOST, 0) == 1;
}
