#pragma once
// The trusted root certificates, compiled into the program as PEM text: the only source of trust.
#include <string_view>

namespace certs {
extern const std::string_view rootBundle;
}
