#pragma once
// A trust index made at run time from PEM text, laid out as the build embeds the shipped roots: for
// tests that trust certificate authorities they make themselves.
#include <span>
#include <string_view>
#include <vector>

#include "certs/root_bundle.h"
#include "trust_index/trust_index.h"

namespace testsupport {

// Holds the certificates the build's own indexer (tools/trust_index) takes from `pem`, and the view of
// them a RateClient trusts. Movable, not copyable: the view points into the held bytes.
class TrustIndex {
 public:
  explicit TrustIndex(std::string_view pem) : held_(trustindex::IndexPemBundle(pem)) {
    for (const trustindex::IndexedRoot& root : held_) roots_.push_back({root.subjectHash, root.der});
  }
  TrustIndex(const TrustIndex&) = delete;
  TrustIndex& operator=(const TrustIndex&) = delete;
  TrustIndex(TrustIndex&&) = default;
  TrustIndex& operator=(TrustIndex&&) = default;

  std::span<const certs::Root> roots() const { return roots_; }

 private:
  std::vector<trustindex::IndexedRoot> held_;
  std::vector<certs::Root> roots_;
};

}  // namespace testsupport
