// Reading the tab span from .editorconfig files.
#include <array>
#include <fstream>
#include <system_error>

#include "text/white_space.h"
#include "textwidth/detail/tab_span.h"

namespace textwidth::detail {
namespace {

// Longer lines are not configuration: they are passed over unread rather than held in memory.
constexpr std::size_t kMaxLineBytes = std::size_t{64} * 1024;

// A section covers the files this tool measures tabs for when it names all files, or mentions one of
// their extensions anywhere in its pattern.
bool SectionApplies(std::string_view pattern) {
  if (pattern == "*") return true;
  for (std::string_view extension : kSourceExtensions) {
    if (pattern.find(extension) != std::string_view::npos) return true;
  }
  return false;
}

// What one trimmed line contributes; `inApplyingSection` follows the section headers.
std::optional<int> ReadLine(std::string_view line, bool& inApplyingSection) {
  if (line.empty() || line.front() == '#' || line.front() == ';') return std::nullopt;
  if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
    inApplyingSection = SectionApplies(line.substr(1, line.size() - 2));
    return std::nullopt;
  }
  if (!inApplyingSection) return std::nullopt;
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view key = text::TrimWhiteSpace(line.substr(0, equals));
  if (key != "tab_width" && key != "indent_size") return std::nullopt;
  return ParseTabSpan(text::TrimWhiteSpace(line.substr(equals + 1)));  // "tab" and other words give nothing
}

}  // namespace

std::optional<int> TabSpanFromEditorConfig(const std::filesystem::path& file) {
  std::error_code error;
  // Only regular files: a FIFO or a device under that name must not block or stream forever.
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;

  bool inApplyingSection = false;
  bool overlong = false;  // the current line has grown past kMaxLineBytes and is being skipped
  std::string line;
  std::array<char, 4096> chunk{};
  while (in) {
    in.read(chunk.data(), chunk.size());
    const std::string_view got(chunk.data(), static_cast<std::size_t>(in.gcount()));
    std::size_t start = 0;
    while (start < got.size()) {
      const std::size_t newline = got.find('\n', start);
      if (!overlong) {
        line.append(got.substr(start, newline - start));
        if (line.size() > kMaxLineBytes) {
          overlong = true;
          line.clear();
        }
      }
      if (newline == std::string_view::npos) break;
      if (!overlong) {
        if (auto span = ReadLine(text::TrimWhiteSpace(line), inApplyingSection)) return span;
      }
      overlong = false;
      line.clear();
      start = newline + 1;
    }
  }
  if (in.bad() || overlong) return std::nullopt;
  return ReadLine(text::TrimWhiteSpace(line), inApplyingSection);
}

namespace {

// The lexical parent: "/a/b" -> "/a", "/a" -> "/", "a" -> ".".
std::string ParentOf(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const std::size_t slash = dir.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  dir.resize(slash);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace

std::optional<int> TabSpanFromEditorConfigs(const std::string& workingDir) {
  std::string dir = workingDir;
  while (!dir.empty() && dir != "/" && dir != ".") {
    if (auto span = TabSpanFromEditorConfig(std::filesystem::path(dir) / ".editorconfig")) return span;
    std::string parent = ParentOf(dir);
    if (parent == dir) break;
    dir = std::move(parent);
  }
  return std::nullopt;
}

}  // namespace textwidth::detail
