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

#include "text/utf8.h"
#include "textwidth/detail/environment.h"
#include "textwidth/detail/modes.h"
#include "textwidth/detail/tab_span.h"

namespace textwidth::testing {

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

// A fresh directory under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    do {
      path_ = base / ("tesqual-textwidth-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }

  // Writes a file (relative to the directory), creating the folders on its way.
  std::filesystem::path Write(const std::filesystem::path& relative, std::string_view content) const {
    const auto file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace textwidth::testing
