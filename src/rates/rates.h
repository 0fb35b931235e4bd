#pragma once
// rates: the HTTPS client of the bank's rate service and GetLatest, the one fetch of a run.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rates/error.h"
#include "reply/records.h"

namespace rates {

struct ServiceSettings {
  std::string rateServiceHost;  // host name, optionally ":port"
  std::string bankSiteOrigin;   // "https://" + host, no trailing slash
  std::chrono::milliseconds timeout{5000};
};

// The process-wide HTTP client: its settings and its trust store, written once at start-up.
class RateClient {
 public:
  explicit RateClient(ServiceSettings settings);
  ~RateClient();
  RateClient(const RateClient&) = delete;
  RateClient& operator=(const RateClient&) = delete;

  // Builds the trust store from PEM text (CERTIFICATE blocks without headers that parse; duplicates
  // dropped) and makes it the only source of trusted roots.
  void InstallTrust(std::string_view pemBundle);

  const ServiceSettings& settings() const { return settings_; }

  struct Impl;
  Impl& impl() const { return *impl_; }

 private:
  ServiceSettings settings_;
  std::unique_ptr<Impl> impl_;
};

using RatesOrError = std::variant<std::vector<reply::GetLatestData>, Error>;

// Sends the rate request, reads and decodes the reply, and checks its code.
RatesOrError GetLatest(const RateClient& client);

}  // namespace rates
