#pragma once
// Test certificates made at run time with OpenSSL: CAs, intermediates and server identities.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// What a TLS server presents: its certificate chain (leaf first, then intermediates, no root) and the
// leaf's private key, both as PEM text.
struct ServerIdentity {
  std::string chainPem;
  std::string keyPem;
};

// A server certificate to issue. Times are relative to now; names go into subjectAltName.
struct LeafOptions {
  std::vector<std::string> dnsNames{"localhost"};
  std::vector<std::string> ipAddresses{"127.0.0.1"};
  std::string commonName{"tesqual test server"};
  std::chrono::seconds notBefore{-std::chrono::hours(1)};
  std::chrono::seconds notAfter{std::chrono::hours(24 * 365)};
};

// A certificate authority: a self-signed root, or an intermediate made by another authority. Copies
// share the same key and certificate.
class CertificateAuthority {
 public:
  explicit CertificateAuthority(const std::string& commonName);

  // A CA certificate signed by this authority; its chain continues with this authority's.
  CertificateAuthority Intermediate(const std::string& commonName) const;

  // A server certificate and key signed by this authority; the chain carries the intermediates.
  ServerIdentity IssueLeaf(const LeafOptions& options = {}) const;

  // This authority's own certificate, for a trust bundle.
  std::string certPem() const;

  struct Material;

 private:
  explicit CertificateAuthority(std::shared_ptr<const Material> material);
  std::shared_ptr<const Material> material_;
};

// The certificates most tests need, made once per process (key generation is the slow part).
struct TestPki {
  CertificateAuthority root{"tesqual test root"};
  CertificateAuthority otherRoot{"tesqual untrusted root"};  // never in a client's bundle
  ServerIdentity good;                                       // localhost and 127.0.0.1, current, issued by root
  ServerIdentity expired;                                    // as good, but its validity ended yesterday
  ServerIdentity notYetValid;                                // as good, but valid only from tomorrow
  ServerIdentity otherName;                                  // valid only for the name other.example, no IP address
  ServerIdentity untrusted;                                  // as good, but issued by otherRoot

  static const TestPki& Shared();

  // A server identity whose chain runs through `intermediates` CAs below root.
  ServerIdentity ChainOf(int intermediates) const;

 private:
  TestPki();
};

}  // namespace testsupport
