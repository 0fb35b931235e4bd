#pragma once
// Start-up detection of the width modes, split up so that tests can drive it with their own environment.
#include "textwidth/detail/environment.h"

namespace textwidth::detail {

// The environment variable that forces ambiguous-width characters wide ("1", "on", "true", "yes")
// or narrow ("0", "off", "false", "no").
inline constexpr std::string_view kWideAmbiguousVariable = "TESQUAL_WIDE_AMBIGUOUS";

struct Modes {
  bool wideAmbiguous = false;
  bool narrowBoxDrawing = false;
};

Modes DetectModes(const EnvLookup& env);
bool TerminalIsModern(const EnvLookup& env);
bool LocaleIsEastAsian(const EnvLookup& env);

// Installs the modes: InitModesFromEnvironment does this once at start-up; tests switch between them
// (memoised widths are kept per mode pair, so switching never shows a stale result).
void SetModes(Modes modes);

}  // namespace textwidth::detail
