#pragma once
// Whether a host text is an IPv4 or IPv6 address literal rather than a name.
#include <string>

namespace text {

bool IsIpAddress(const std::string& host);

}  // namespace text
