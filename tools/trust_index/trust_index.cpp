#include "trust_index/trust_index.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <memory>
#include <unordered_set>

namespace trustindex {
namespace {

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};

// Refuses every pass phrase, so an encrypted block is skipped instead of prompting on the terminal.
int NoPassPhrase(char*, int, int, void*) { return -1; }

// The certificate's DER bytes and subject hash, or false when either cannot be had.
bool Indexed(X509* cert, IndexedRoot& out) {
  unsigned char* der = nullptr;
  const int length = i2d_X509(cert, &der);
  if (length <= 0) return false;
  out.der.assign(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
  OPENSSL_free(der);
  int ok = 0;
  out.subjectHash = static_cast<std::uint32_t>(X509_NAME_hash_ex(X509_get_subject_name(cert), nullptr, nullptr, &ok));
  return ok == 1;
}

}  // namespace

std::vector<IndexedRoot> IndexPemBundle(std::string_view pem) {
  // A configuration file would change nothing here; reading one would only make the result depend on
  // the machine.
  OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
  std::vector<IndexedRoot> out;
  std::unordered_set<std::string> seen;
  const std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return out;
  for (;;) {
    const std::size_t before = BIO_ctrl_pending(bio.get());
    const std::unique_ptr<X509, X509Free> cert(PEM_read_bio_X509(bio.get(), nullptr, NoPassPhrase, nullptr));
    if (!cert) {
      const bool noMoreBlocks = ERR_GET_REASON(ERR_peek_last_error()) == PEM_R_NO_START_LINE;
      ERR_clear_error();
      // A damaged block is passed over like any other unusable one; stop only at the end of the text
      // (or if the reader made no progress, which would otherwise loop for ever).
      const std::size_t after = BIO_ctrl_pending(bio.get());
      if (noMoreBlocks || after == 0 || after == before) break;
      continue;
    }
    IndexedRoot root;
    if (Indexed(cert.get(), root) && seen.insert(root.der).second) out.push_back(std::move(root));
  }
  ERR_clear_error();
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.subjectHash < b.subjectHash; });
  return out;
}

}  // namespace trustindex
