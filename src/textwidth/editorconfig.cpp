// Reading the tab span from .editorconfig files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "text/white_space.h"
#include "textwidth/detail/tab_span.h"

namespace textwidth::detail {
namespace {

// No real .editorconfig comes near this size. Only this much of a file is read, so that a huge (or
// sparse) file cannot hold up the table; a line that the bound cuts is not read either.
constexpr std::size_t kMaxFileBytes = std::size_t{64} * 1024;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The complete lines among the first kMaxFileBytes of a regular file (all of a smaller file), or
// nothing. A FIFO, device or directory under the name is not read and never waited on: it is passed
// over before opening, and the opened descriptor (non-blocking) is checked again, in case the name
// was swapped in between.
std::optional<std::string> ReadBoundedFile(const std::filesystem::path& file) {
  struct stat info {};
  if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const FileDescriptor fd(open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0 || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;

  std::string bytes(kMaxFileBytes + 1, '\0');  // one byte more tells whether the file goes on
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  if (got > kMaxFileBytes) {
    const std::size_t lastNewline = bytes.rfind('\n', kMaxFileBytes - 1);
    bytes.resize(lastNewline == std::string::npos ? 0 : lastNewline + 1);
  }
  return bytes;
}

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
  const std::optional<std::string> content = ReadBoundedFile(file);
  if (!content) return std::nullopt;
  bool inApplyingSection = false;
  std::string_view rest = *content;
  while (!rest.empty()) {
    const std::size_t newline = rest.find('\n');
    const std::string_view line = rest.substr(0, newline);
    if (auto span = ReadLine(text::TrimWhiteSpace(line), inApplyingSection)) return span;
    if (newline == std::string_view::npos) break;
    rest.remove_prefix(newline + 1);
  }
  return std::nullopt;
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
