#pragma once
// What RateClient holds behind its public face.
#include "rates/rates.h"
#include "rates/trust_store.h"

namespace rates {

struct RateClient::Impl {
  detail::TrustStore trust;  // empty until InstallTrust: then nothing verifies
};

}  // namespace rates
