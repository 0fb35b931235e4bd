// The program's entry: hands the compiled-in settings of this build to the program.
#include "app/program.h"
#include "build_settings.h"
#include "certs/root_bundle.h"

#ifdef TESQUAL_TEST_PORT_VARIABLE
#include <cstdlib>
#include <string>
#endif

namespace {

#ifdef TESQUAL_TEST_PORT_VARIABLE
// Test builds only (see cmake/TesqualProgram.cmake): the local rate service listens on a port picked
// afresh for each run, which the test hands over in the environment.
std::string RateServiceHost() {
  std::string host = build_settings::kRateServiceHost;
  if (const char* port = std::getenv(TESQUAL_TEST_PORT_VARIABLE)) host += std::string(":") + port;
  return host;
}
#else
std::string_view RateServiceHost() { return build_settings::kRateServiceHost; }
#endif

}  // namespace

int main(int argc, char** argv) {
  const auto host = RateServiceHost();
  const app::ProgramSettings settings{
      .rateServiceHost = host,
      .bankSiteOrigin = build_settings::kBankSiteOrigin,
      .trustedRoots = certs::trustedRoots,
      .authorWebsite = build_settings::kAuthorWebsite,
      .authorIm = build_settings::kAuthorIm,
      .authorEmail = build_settings::kAuthorEmail,
  };
  return app::RunProgram(argc, argv, settings);
}
