/*
 * Builds the client's trust store from the given roots, and TrustOf hands that store out
 * read-only.
 */
#include "rates/detail/rate_client_impl.h"

namespace rates {

RateClient::RateClient(ServiceSettings settings, std::span<const certs::Root> roots)
    : settings_(std::move(settings)), trust_(std::make_unique<detail::TrustStore>(roots)) {}

RateClient::~RateClient() = default;

const detail::TrustStore& TrustOf(const RateClient& client) { return *client.trust_; }

}  // namespace rates
