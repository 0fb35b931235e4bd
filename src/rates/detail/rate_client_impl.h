#pragma once
// The client code's private way to what RateClient holds.
#include "rates/detail/trust_store.h"
#include "rates/rates.h"

namespace rates {

// The client's trust store, for the code that opens its connections.
const detail::TrustStore& TrustOf(const RateClient& client);

}  // namespace rates
