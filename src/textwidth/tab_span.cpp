// TabSpan: found once on first need, from the first source that names a width.
#include "textwidth/detail/tab_span.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <limits>
#include <mutex>
#include <string>
#include <system_error>

#include "textwidth/detail/measure.h"
#include "textwidth/textwidth.h"

namespace textwidth {
namespace detail {
namespace {

// Any of these names in the directory, even a dangling symbolic link, marks it as a project.
constexpr std::array<std::string_view, 15> kProjectFiles = {
    "go.mod",         "go.sum",       "package.json",     "package-lock.json", "yarn.lock",
    "pnpm-lock.yaml", "setup.py",     "pyproject.toml",   "requirements.txt",  "Pipfile",
    "pom.xml",        "build.gradle", "build.gradle.kts", "Cargo.toml",        "composer.json",
};

// The working directory as the process knows it, or nothing when it cannot be named.
std::optional<std::string> CurrentDirectory() {
  // Starts at 256 bytes and doubles on ERANGE; gives up past 1 MiB or on any other error.
  std::string buffer(256, '\0');
  while (buffer.size() <= (std::size_t{1} << 20)) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::char_traits<char>::length(buffer.c_str()));
      return buffer;
    }
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
  return std::nullopt;
}

}  // namespace

// Takes an optional sign, then decimal digits only; negative, zero, empty or other text gives
// nothing, and values above kMaxTabSpan, even ones past long long, give kMaxTabSpan. For example,
// '+8' gives 8, '007' gives 7, and '-3', '0' and '4 ' give nothing.
std::optional<int> ParseTabSpan(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  bool nonZero = false;
  bool overflow = false;
  long long value = 0;
  constexpr long long kLimit = std::numeric_limits<long long>::max();
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    nonZero = nonZero || digit != 0;
    // Once overflowed, digits are still checked so a later non-digit rejects the text.
    if (!overflow && value > (kLimit - digit) / 10) overflow = true;
    if (!overflow) value = value * 10 + digit;
  }
  if (negative || !nonZero) return std::nullopt;
  return overflow || value > kMaxTabSpan ? kMaxTabSpan : static_cast<int>(value);
}

// True for a listed file or any entry whose name ends in a source extension; an error opening or
// advancing the listing ends the scan.
bool HasProjectFile(const std::filesystem::path& dir) {
  std::error_code error;
  for (std::string_view name : kProjectFiles) {
    if (std::filesystem::exists(std::filesystem::symlink_status(dir / name, error))) return true;
  }
  std::filesystem::directory_iterator it(dir, std::filesystem::directory_options::skip_permission_denied, error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    for (std::string_view suffix : kSourceExtensions) {
      if (std::string_view(name).ends_with(suffix)) return true;
    }
  }
  return false;
}

// Sources in order: the three variables, .editorconfig files from the working directory upward, 4
// for a project directory, 2 for a vt52 terminal, else the default. TABWIDTH=abc with TS=3 gives
// 3.
int DetermineTabSpan(const EnvLookup& env, const std::optional<std::string>& workingDir) {
  for (std::string_view name : {"TABWIDTH", "TS", "VIM_TABSTOP"}) {
    if (auto span = ParseTabSpan(ValueOrEmpty(env, name))) return *span;
  }
  if (workingDir) {
    if (auto span = TabSpanFromEditorConfigs(*workingDir)) return *span;
  }
  // With no nameable working directory the editorconfig search is skipped, but '.' is still
  // checked for project files.
  if (HasProjectFile(workingDir ? std::filesystem::path(*workingDir) : std::filesystem::path("."))) return 4;
  if (LowerCased(ValueOrEmpty(env, "TERM")).find("vt52") != std::string::npos) return 2;
  return kDefaultTabSpan;
}

namespace {

// 0 until determined. Determination runs under the mutex, so concurrent first readers wait for the
// one that determines, and it runs once per run (or once per ResetTabSpan in tests).
std::atomic<int> gTabSpan{0};
std::mutex gDetermineMutex;
std::function<int()> gDetermine;

}  // namespace

// Swapped under the same lock TabSpan determines under, so the next call that finds 0 runs the new
// determiner; the memo is emptied too.
void ResetTabSpan(std::function<int()> determine) {
  {
    const std::lock_guard lock(gDetermineMutex);
    gDetermine = std::move(determine);
    gTabSpan.store(0, std::memory_order_release);
  }
  ClearMemo();
}

}  // namespace detail

int TabSpan() {
  // The acquire load pairs with the release store below, so a determined span is returned without
  // locking.
  if (const int span = detail::gTabSpan.load(std::memory_order_acquire)) return span;
  const std::lock_guard lock(detail::gDetermineMutex);
  // Checked again under the lock, since another thread may have stored a span while this one
  // waited.
  int span = detail::gTabSpan.load(std::memory_order_relaxed);
  if (span == 0) {
    // A determiner set by ResetTabSpan replaces detection from environment and directory.
    span = detail::gDetermine ? detail::gDetermine()
                              : detail::DetermineTabSpan(detail::ProcessEnvironment(), detail::CurrentDirectory());
    // Clamping keeps 0 reserved for 'not determined': a determiner returning 0 yields 1, and one
    // returning 100 yields kMaxTabSpan.
    span = std::clamp(span, 1, detail::kMaxTabSpan);
    detail::gTabSpan.store(span, std::memory_order_release);
  }
  return span;
}

}  // namespace textwidth
