#pragma once
// Shared helpers of the textwidth tests: an environment made of a map, mode and tab-width scopes,
// UTF-8 encoding and temporary directories.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <system_error>

#include "support/files.h"
#include "text/utf8.h"
#include "textwidth/detail/environment.h"
#include "textwidth/detail/modes.h"
#include "textwidth/detail/tab_span.h"

namespace textwidth::test_support {

using Env = std::map<std::string, std::string, std::less<>>;

inline detail::EnvLookup LookupIn(Env env) {
  return [env = std::move(env)](std::string_view name) -> std::optional<std::string> {
    const auto found = env.find(name);
    if (found == env.end()) return std::nullopt;
    return found->second;
  };
}

// Installs modes for one test and puts the defaults back afterwards.
class ScopedModes {
 public:
  ScopedModes(bool wideAmbiguous, bool narrowBoxDrawing) { detail::SetModes({wideAmbiguous, narrowBoxDrawing}); }
  ~ScopedModes() { detail::SetModes({}); }
};

// Fixes TabSpan for one test without reading the process environment or the file system.
class ScopedTabSpan {
 public:
  explicit ScopedTabSpan(int span) {
    detail::ResetTabSpan([span] { return span; });
  }
  ~ScopedTabSpan() { detail::ResetTabSpan({}); }
};

inline std::string Utf8(std::u32string_view codePoints) {
  std::string out;
  for (char32_t cp : codePoints) text::AppendUtf8(out, cp);
  return out;
}

using testsupport::TempDir;

}  // namespace textwidth::test_support
