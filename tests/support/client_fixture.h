#pragma once
// Shared by the client tests: a RateClient aimed at a local test server, trusting the tests' root.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "rates/rates.h"
#include "support/certificate_factory.h"
#include "support/trust_index.h"

namespace clienttest {

inline constexpr char kOrigin[] = "https://www.bank.example";

// A well-formed reply with one record.
inline constexpr char kOneRecordJson[] =
    R"({"code":0,"message":"ok","data":[{"currencyType":"1","currencyCHName":"美元","currencyENName":"USD",)"
    R"("reference":"","foreignBuy":"712.50","foreignSell":"715.50","cashBuy":"706.70","cashSell":"715.50",)"
    R"("publishDate":"2025-11-04","publishTime":"10:30:00"}]})";

// A client trusting the certificates of the PEM text `bundle`; it holds its trust index itself.
inline std::shared_ptr<const rates::RateClient> MakeClient(
    const std::string& host, std::chrono::milliseconds timeout = std::chrono::seconds(3),
    const std::string& bundle = testsupport::TestPki::Shared().root.certPem()) {
  struct Held {
    Held(const std::string& pem, rates::ServiceSettings settings)
        : index(pem), client(std::move(settings), index.roots()) {}
    testsupport::TrustIndex index;
    rates::RateClient client;
  };
  rates::ServiceSettings settings;
  settings.rateServiceHost = host;
  settings.bankSiteOrigin = kOrigin;
  settings.timeout = timeout;
  const auto held = std::make_shared<const Held>(bundle, std::move(settings));
  return std::shared_ptr<const rates::RateClient>(held, &held->client);
}

// What GetLatest gives.
using Fetched = result::Result<std::vector<reply::GetLatestData>, rates::Error>;

// The error text of a result, or "" for a success.
inline std::string ErrorText(const Fetched& fetched) { return fetched.ok() ? "" : fetched.error().text; }

inline std::size_t RecordCount(const Fetched& fetched) { return fetched.ok() ? fetched.value().size() : 0; }

// The URL the client requests from a server at `hostPort`.
inline std::string RateUrl(const std::string& hostPort) { return "https://" + hostPort + "/exchanges/ns/getLatest"; }

}  // namespace clienttest
