// The program's entry: hands the compiled-in settings of this build to the program.
#include "app/program.h"
#include "build_settings.h"
#include "certs/root_bundle.h"

int main(int argc, char** argv) {
  const app::ProgramSettings settings{
      .rateServiceHost = build_settings::kRateServiceHost,
      .bankSiteOrigin = build_settings::kBankSiteOrigin,
      .trustedRoots = certs::trustedRoots,
      .authorWebsite = build_settings::kAuthorWebsite,
      .authorIm = build_settings::kAuthorIm,
      .authorEmail = build_settings::kAuthorEmail,
  };
  return app::RunProgram(argc, argv, settings);
}
