/*
 * Tries the text as an IPv4 literal, then as IPv6; the 16-byte buffer holds either parsed address.
 */
#include "text/ip_address.h"

#include <arpa/inet.h>

namespace text {

bool IsIpAddress(const std::string& host) {
  unsigned char buf[16];
  return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

}  // namespace text
