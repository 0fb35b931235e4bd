// Reading the tab width from .editorconfig files.
#include <array>
#include <fstream>
#include <system_error>

#include "textwidth/detail/tab_span.h"

namespace textwidth::detail {
namespace {

// Longer lines are not configuration: they are passed over unread rather than held in memory.
constexpr std::size_t kMaxLineBytes = 64 * 1024;

// UTF-8 forms of the White_Space characters beyond ASCII.
constexpr std::array<std::string_view, 19> kWideWhiteSpace = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
    "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
    "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
    "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Bytes of White_Space at the start (fromEnd false) or the end of the text, 0 when there is none.
std::size_t WhiteSpaceBytes(std::string_view text, bool fromEnd) {
  if (text.empty()) return 0;
  if (IsAsciiSpace(fromEnd ? text.back() : text.front())) return 1;
  auto matches = [&](std::string_view form) {
    return fromEnd ? text.ends_with(form) : text.starts_with(form);
  };
  for (std::string_view form : kWideWhiteSpace) {
    if (matches(form)) return form.size();
  }
  return 0;
}

std::string_view Trimmed(std::string_view text) {
  while (std::size_t n = WhiteSpaceBytes(text, false)) text.remove_prefix(n);
  while (std::size_t n = WhiteSpaceBytes(text, true)) text.remove_suffix(n);
  return text;
}

// A section covers the files this tool measures tabs for when it names all files, or mentions one of
// their extensions anywhere in its pattern.
bool SectionApplies(std::string_view pattern) {
  if (pattern == "*") return true;
  for (std::string_view extension : {".go", ".py", ".js", ".ts", ".java", ".rs"}) {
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
  const std::string_view key = Trimmed(line.substr(0, equals));
  if (key != "tab_width" && key != "indent_size") return std::nullopt;
  return ParseTabWidth(Trimmed(line.substr(equals + 1)));  // "tab" and other words give nothing
}

}  // namespace

std::optional<int> TabWidthFromEditorConfig(const std::filesystem::path& file) {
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
        if (auto width = ReadLine(Trimmed(line), inApplyingSection)) return width;
      }
      overlong = false;
      line.clear();
      start = newline + 1;
    }
  }
  if (in.bad() || overlong) return std::nullopt;
  return ReadLine(Trimmed(line), inApplyingSection);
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

std::optional<int> TabWidthFromEditorConfigs(const std::string& workingDir) {
  std::string dir = workingDir;
  while (!dir.empty() && dir != "/" && dir != ".") {
    if (auto width = TabWidthFromEditorConfig(std::filesystem::path(dir) / ".editorconfig")) return width;
    std::string parent = ParentOf(dir);
    if (parent == dir) break;
    dir = std::move(parent);
  }
  return std::nullopt;
}

}  // namespace textwidth::detail
