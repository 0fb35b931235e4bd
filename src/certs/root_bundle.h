#pragma once
// The trusted root certificates, compiled into the program: the only source of trust.
#include <cstdint>
#include <span>
#include <string_view>

namespace certs {

// One root as the build embeds it: its DER bytes and the canonical hash of its subject name (the value
// OpenSSL's X509_NAME_hash_ex gives), so that start-up decodes nothing.
struct Root {
  std::uint32_t subjectHash;
  std::string_view der;
};

// The usable certificates of the bundle, each distinct one once, ordered by subject hash (bundle order
// among equal hashes). Written by tools/embed_roots.
extern const std::span<const Root> trustedRoots;

// The bundle's PEM text as it is (for tests that build trust from text at run time).
extern const std::string_view rootBundle;

}  // namespace certs
