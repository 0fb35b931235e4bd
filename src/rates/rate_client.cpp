#include "rates/rate_client_impl.h"

namespace rates {

RateClient::RateClient(ServiceSettings settings)
    : settings_(std::move(settings)), impl_(std::make_unique<Impl>()) {}

RateClient::~RateClient() = default;

void RateClient::InstallTrust(std::string_view pemBundle) { impl_->trust = detail::TrustStore::FromPem(pemBundle); }

}  // namespace rates
