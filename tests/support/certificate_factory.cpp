/*
 * Makes X.509 certificates and keys for tests with OpenSSL. NewKey makes a P-256 key, and
 * MakeCertificate fills in the serial, validity, names and extensions, then signs. ToPem turns a
 * certificate or key into text. A CertificateAuthority keeps its certificate, its key and the PEM
 * of the intermediates above it in a shared, const Material, so copies share one key. Intermediate
 * and IssueLeaf sign with that material and append its chain. TestPki builds the usual identities
 * once, on the first call to Shared.
 */
#include "support/certificate_factory.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <stdexcept>

namespace testsupport {
namespace {

// These deleters let unique_ptr free OpenSSL objects with their own free functions.
struct X509Free {
  void operator()(X509* p) const { X509_free(p); }
};
struct KeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;

// Turns a failed OpenSSL step into an exception naming that step, so setup stops at the first
// failure.
void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("certificate factory: ") + what);
}

// P-256 keys: fast to make, and a curve every TLS stack accepts.
KeyPtr NewKey() {
  KeyPtr key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "key generation");
  return key;
}

// Builds one extension from OpenSSL configuration text such as "critical,CA:TRUE". The context
// names issuer and subject so that "hash" and "keyid" values can be taken from their keys. The
// certificate gets its own copy, so the extension is freed here in both outcomes.
void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  Check(ext != nullptr, "extension");
  const bool added = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  Check(added, "add extension");
}

struct CertRequest {
  std::string commonName;
  bool isCa = false;
  std::vector<std::string> dnsNames;
  std::vector<std::string> ipAddresses;
  // Both times are offsets from now. An hour back makes the certificate valid as soon as it is
  // issued.
  std::chrono::seconds notBefore{-std::chrono::hours(1)};
  std::chrono::seconds notAfter{std::chrono::hours(24 * 3650)};
};

// subjectAltName built entry by entry rather than from a configuration string, so that a test can
// put any bytes into a DNS name (commas, controls, line ends), as a hostile server could.
void AddAltNames(X509* cert, const CertRequest& req) {
  // The stack takes ownership of each pushed name, and each name owns its value through set0.
  // X509_add1_ext_i2d encodes the stack into the certificate, and freeing the stack then frees
  // every entry.
  GENERAL_NAMES* names = sk_GENERAL_NAME_new_null();
  Check(names != nullptr, "subjectAltName");
  for (const auto& dns : req.dnsNames) {
    ASN1_IA5STRING* value = ASN1_IA5STRING_new();
    GENERAL_NAME* name = GENERAL_NAME_new();
    // ASN1_STRING_set is given an explicit length, so bytes after an embedded NUL are kept.
    Check(value != nullptr && name != nullptr && ASN1_STRING_set(value, dns.data(), static_cast<int>(dns.size())) == 1,
          "DNS name");
    GENERAL_NAME_set0_value(name, GEN_DNS, value);
    sk_GENERAL_NAME_push(names, name);
  }
  for (const auto& ip : req.ipAddresses) {
    ASN1_OCTET_STRING* value = a2i_IPADDRESS(ip.c_str());
    GENERAL_NAME* name = GENERAL_NAME_new();
    Check(value != nullptr && name != nullptr, "IP address");
    GENERAL_NAME_set0_value(name, GEN_IPADD, value);
    sk_GENERAL_NAME_push(names, name);
  }
  const bool added = X509_add1_ext_i2d(cert, NID_subject_alt_name, names, 0, X509V3_ADD_DEFAULT) == 1;
  GENERAL_NAMES_free(names);
  Check(added, "add subjectAltName");
}

// Signs `subjectKey` into a certificate; a null issuer makes it self-signed.
X509Ptr MakeCertificate(const CertRequest& req, EVP_PKEY* subjectKey, X509* issuer, EVP_PKEY* issuerKey) {
  X509Ptr cert(X509_new());
  Check(cert != nullptr, "X509_new");
  // The value 2 means X.509 v3, the version that carries extensions.
  X509_set_version(cert.get(), 2);

  unsigned char serial[16];
  Check(RAND_bytes(serial, sizeof serial) == 1, "serial");
  // Clearing the top bit of 16 random bytes gives a positive serial of at most 127 bits.
  serial[0] &= 0x7f;  // positive
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);

  // Both bounds use the same now. With the defaults, notBefore is now minus 3600 s and notAfter is
  // now plus 315360000 s (3650 days).
  std::time_t now = std::time(nullptr);
  Check(X509_time_adj_ex(X509_getm_notBefore(cert.get()), 0, static_cast<long>(req.notBefore.count()), &now) != nullptr,
        "notBefore");
  Check(X509_time_adj_ex(X509_getm_notAfter(cert.get()), 0, static_cast<long>(req.notAfter.count()), &now) != nullptr,
        "notAfter");

  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Tesqual tests"), -1, -1,
                             0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(req.commonName.c_str()),
                             -1, -1, 0);
  // With no issuer the certificate signs itself: its issuer name is its own subject, and below,
  // the subject key signs it.
  X509* signer = issuer != nullptr ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  X509_set_pubkey(cert.get(), subjectKey);

  // A CA may sign certificates and CRLs. A leaf may only sign for server authentication, and it
  // gets a subjectAltName only when at least one name was asked for.
  if (req.isCa) {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
    AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    if (!req.dnsNames.empty() || !req.ipAddresses.empty()) AddAltNames(cert.get(), req);
  }
  // subjectKeyIdentifier is a hash of the public key. authorityKeyIdentifier copies the issuer's,
  // which the context from AddExtension supplies, so self-signed certificates leave it out.
  AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  if (issuer != nullptr) AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");

  Check(X509_sign(cert.get(), issuerKey != nullptr ? issuerKey : subjectKey, EVP_sha256()) > 0, "sign");
  return cert;
}

// Copies the memory BIO's buffer into the string before freeing the BIO, which owns that buffer.
std::string ToPem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  const long len = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(len));
  BIO_free(bio);
  return pem;
}

std::string ToPem(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  // The key is written unencrypted: there is no cipher and no password.
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long len = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(len));
  BIO_free(bio);
  return pem;
}

}  // namespace

struct CertificateAuthority::Material {
  X509Ptr cert;
  KeyPtr key;
  std::string chainPem;  // this CA's certificate and the intermediates above it, when not a root
};

// A root: a fresh key and a self-signed CA certificate. chainPem stays empty, so a root never
// enters a server's chain.
CertificateAuthority::CertificateAuthority(const std::string& commonName) {
  auto material = std::make_shared<Material>();
  material->key = NewKey();
  CertRequest req;
  req.commonName = commonName;
  req.isCa = true;
  material->cert = MakeCertificate(req, material->key.get(), nullptr, nullptr);
  material_ = std::move(material);
}

CertificateAuthority::CertificateAuthority(std::shared_ptr<const Material> material) : material_(std::move(material)) {}

// chainPem becomes the new certificate followed by this authority's chain. For root, then A, then
// B, B's chainPem is B then A, with no root.
CertificateAuthority CertificateAuthority::Intermediate(const std::string& commonName) const {
  auto material = std::make_shared<Material>();
  material->key = NewKey();
  CertRequest req;
  req.commonName = commonName;
  req.isCa = true;
  material->cert = MakeCertificate(req, material->key.get(), material_->cert.get(), material_->key.get());
  material->chainPem = ToPem(material->cert.get()) + material_->chainPem;
  return CertificateAuthority(std::move(material));
}

// The leaf's PEM comes first, then the issuer's chainPem. Issued by root, that is just the leaf.
// Issued by a second intermediate, it is the leaf, intermediate 2, then intermediate 1.
ServerIdentity CertificateAuthority::IssueLeaf(const LeafOptions& options) const {
  KeyPtr key = NewKey();
  CertRequest req;
  req.commonName = options.commonName;
  req.dnsNames = options.dnsNames;
  req.ipAddresses = options.ipAddresses;
  req.notBefore = options.notBefore;
  req.notAfter = options.notAfter;
  X509Ptr cert = MakeCertificate(req, key.get(), material_->cert.get(), material_->key.get());
  return ServerIdentity{ToPem(cert.get()) + material_->chainPem, ToPem(key.get())};
}

std::string CertificateAuthority::certPem() const { return ToPem(material_->cert.get()); }

// root and otherRoot are member-initialised before this body runs, so the leaves here can be
// issued by them. Each IssueLeaf makes a fresh key.
TestPki::TestPki() {
  using std::chrono::hours;
  good = root.IssueLeaf();
  LeafOptions expiredOptions;
  expiredOptions.notBefore = -hours(24 * 30);
  expiredOptions.notAfter = -hours(24);
  expired = root.IssueLeaf(expiredOptions);
  LeafOptions futureOptions;
  futureOptions.notBefore = hours(24);
  futureOptions.notAfter = hours(24 * 30);
  notYetValid = root.IssueLeaf(futureOptions);
  LeafOptions otherOptions;
  otherOptions.dnsNames = {"other.example"};
  otherOptions.ipAddresses = {};
  otherName = root.IssueLeaf(otherOptions);
  untrusted = otherRoot.IssueLeaf();
}

// A function-local static is built on the first call, once even if first callers race, and kept
// for the whole process.
const TestPki& TestPki::Shared() {
  static const TestPki pki;
  return pki;
}

// ChainOf(0) is a leaf signed by root. ChainOf(2) makes intermediates 1 and 2, each signed by the
// one before, and intermediate 2 issues the leaf. Every call makes fresh intermediates.
ServerIdentity TestPki::ChainOf(int intermediates) const {
  CertificateAuthority issuer = root;
  for (int i = 1; i <= intermediates; ++i)
    issuer = issuer.Intermediate("tesqual test intermediate " + std::to_string(i));
  return issuer.IssueLeaf();
}

}  // namespace testsupport
