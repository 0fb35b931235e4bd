#pragma once
// How a test build of the program (tesqual_add_program ... PORT_FROM_ENVIRONMENT) learns the port of
// the local rate service it is aimed at.
#include <cstdint>
#include <string>

namespace testsupport {

// The "NAME=value" environment entry that aims such a build at `port` of its compiled-in host.
inline std::string RateServicePortSetting(std::uint16_t port) {
  return std::string(TESQUAL_TEST_PORT_VARIABLE) + "=" + std::to_string(port);
}

}  // namespace testsupport
