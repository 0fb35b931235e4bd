#pragma once
// How TabSpan is found: environment, .editorconfig files, project files, terminal type, default.
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "textwidth/detail/environment.h"

namespace textwidth::detail {

inline constexpr int kMaxTabSpan = 32;

// The extensions of the source files whose indentation sets the tab span: a working directory
// holding such a file is a four-column project, and an .editorconfig section that mentions one
// applies.
inline constexpr std::array<std::string_view, 6> kSourceExtensions = {".go", ".py", ".js", ".ts", ".java", ".rs"};
inline constexpr int kDefaultTabSpan = 8;

// A decimal integer with an optional leading "+" or "-" and nothing else, greater than 0, capped at
// kMaxTabSpan (also when it overflows 64 bits). Anything else gives nothing.
std::optional<int> ParseTabSpan(std::string_view text);

// The tab span set by one .editorconfig file for the source files this tool cares about.
std::optional<int> TabSpanFromEditorConfig(const std::filesystem::path& file);

// Reads .editorconfig from workingDir upward; the root directory's own file is never read.
std::optional<int> TabSpanFromEditorConfigs(const std::string& workingDir);

// Whether the directory holds a file that marks a project indented with four columns.
bool HasProjectFile(const std::filesystem::path& dir);

// The whole determination. Without a working directory the .editorconfig walk is skipped and the
// project files are looked for in ".".
int DetermineTabSpan(const EnvLookup& env, const std::optional<std::string>& workingDir);

// Test hook: forgets the determined value; the next need of TabSpan calls `determine` instead of
// reading the process (an empty function restores that). Forgets memoised widths as well.
void ResetTabSpan(std::function<int()> determine);

}  // namespace textwidth::detail
