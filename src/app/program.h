#pragma once
// app: the program's entry, its one option, the author screen, the failure line and the flow.
#include <string_view>

namespace app {

// Everything the build compiles into the program.
struct ProgramSettings {
  std::string_view rateServiceHost;
  std::string_view bankSiteOrigin;
  std::string_view rootBundle;  // PEM text of the trusted roots
  std::string_view authorWebsite;
  std::string_view authorIm;
  std::string_view authorEmail;
};

// Runs the whole program and returns its exit status.
int RunProgram(int argc, char** argv, const ProgramSettings& settings);

}  // namespace app
