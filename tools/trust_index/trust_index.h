#pragma once
// The roots a PEM bundle offers, as the program embeds them: DER bytes found by subject hash.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trustindex {

// One usable certificate: its DER bytes and the canonical hash of its subject name (the value
// OpenSSL's X509_NAME_hash_ex gives, by which verification looks up issuers).
struct IndexedRoot {
  std::uint32_t subjectHash;
  std::string der;
};

// The certificates of the bundle that OpenSSL parses whole, each distinct one once, ordered by subject
// hash (bundle order among equal hashes). Text outside the blocks, blocks of other kinds, encrypted
// blocks and blocks that do not hold a certificate are passed over without a word.
std::vector<IndexedRoot> IndexPemBundle(std::string_view pem);

}  // namespace trustindex
