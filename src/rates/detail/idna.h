#pragma once
// Host names in letters beyond ASCII, turned into the A-labels that DNS, the TLS server name, the Host
// header and certificates use: IDNA2008 with the UTS 46 mapping, non-transitional. The IDNA library
// is loaded when the first such name needs it and not before, so an ordinary run never maps it.
#include <string>
#include <string_view>

#include "rates/detail/failure.h"

namespace rates::detail {

// The library loaded for the conversion.
inline constexpr char kIdnaLibrary[] = "libidn2.so.0";

// `host` (UTF-8, without a trailing dot) as A-labels, or why it has none: "invalid international host
// name", or that the library cannot be loaded.
CauseOr<std::string> ToALabels(std::string_view host);

// The same through the library file `library`, loaded afresh (for the tests: one that is missing).
CauseOr<std::string> ToALabelsWith(const char* library, std::string_view host);

}  // namespace rates::detail
