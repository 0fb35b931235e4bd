#pragma once
// app: the program's entry, its one option, the author screen, the failure line and the flow.
#include <span>
#include <string_view>

#include "certs/root_bundle.h"

namespace app {

// Everything the build compiles into the program.
struct ProgramSettings {
  std::string_view rateServiceHost;
  std::string_view bankSiteOrigin;
  std::span<const certs::Root> trustedRoots;  // the embedded trust index
  std::string_view authorWebsite;
  std::string_view authorIm;
  std::string_view authorEmail;
};

// Runs the whole program and returns its exit status.
int RunProgram(int argc, char** argv, const ProgramSettings& settings);

}  // namespace app
