#pragma once
// rates: the HTTPS client of the bank's rate service and GetLatest, the one fetch of a run.
#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "certs/root_bundle.h"
#include "rates/error.h"
#include "reply/records.h"
#include "result/result.h"

namespace rates {

struct ServiceSettings {
  std::string rateServiceHost;  // host name, optionally ":port"
  std::string bankSiteOrigin;   // "https://" + host, no trailing slash
  std::chrono::milliseconds timeout{5000};
};

namespace detail {
class TrustStore;
}

// The process-wide HTTP client: its settings and its trust store, both fixed when it is made.
class RateClient {
 public:
  // Trusts exactly `roots`, an index laid out as the build embeds it (certs::trustedRoots): ordered by
  // subject hash, and outliving the client. Nothing is decoded here: a root is parsed only when a chain
  // asks for its subject. No roots trusts nothing, so every verification fails.
  RateClient(ServiceSettings settings, std::span<const certs::Root> roots);
  ~RateClient();
  RateClient(const RateClient&) = delete;
  RateClient& operator=(const RateClient&) = delete;

  const ServiceSettings& settings() const { return settings_; }

 private:
  friend const detail::TrustStore& TrustOf(const RateClient& client);

  ServiceSettings settings_;
  std::unique_ptr<const detail::TrustStore> trust_;
};

// Sends the rate request, reads and decodes the reply, and checks its code: the records, or the
// failure in the words the user is shown.
// Memory running out is caught and given as OutOfMemoryError().
result::Result<std::vector<reply::GetLatestData>, Error> GetLatest(const RateClient& client);

// The failure of a run that ran out of memory, in the client's words.
Error OutOfMemoryError();

}  // namespace rates
