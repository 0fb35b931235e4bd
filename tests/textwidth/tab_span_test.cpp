// Finding TabSpan: variables, .editorconfig files, project files, terminal type; once, and lazily.
#include "textwidth/detail/tab_span.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "textwidth/textwidth.h"
#include "textwidth_test_support.h"

namespace textwidth {
namespace {

using test_support::Env;
using test_support::LookupIn;
using test_support::TempDir;

TEST(TabSpanNumber, AcceptsSignedDecimalsAboveZeroCappedAt32) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"4", 4},
      {"+4", 4},
      {"0004", 4},
      {"1", 1},
      {"32", 32},
      {"33", 32},
      {"100", 32},
      {"9223372036854775807", 32},
      {"9223372036854775808", 32},
      {"99999999999999999999999", 32},
      {"0", {}},
      {"+0", {}},
      {"-0", {}},
      {"-4", {}},
      {"-99999999999999999999999", {}},
      {"abc", {}},
      {"4a", {}},
      {" 4", {}},
      {"4 ", {}},
      {"", {}},
      {"+", {}},
      {"-", {}},
      {"++4", {}},
      {"4.0", {}},
      {"0x10", {}},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(detail::ParseTabSpan(text), expected);
  }
}

class TabSpanSources : public ::testing::Test {
 protected:
  // The working directory of the determination, below a parent of its own.
  std::filesystem::path Work() const { return temp_.Path() / "parent" / "work"; }
  void SetUp() override { std::filesystem::create_directories(Work()); }
  int Determine(Env env = {}) const { return detail::DetermineTabSpan(LookupIn(std::move(env)), Work().string()); }

  TempDir temp_;
};

TEST_F(TabSpanSources, VariablesComeFirstInTheirOrder) {
  temp_.Write("parent/work/.editorconfig", "[*]\nindent_size = 2\n");
  EXPECT_EQ(Determine({{"TABWIDTH", "4"}}), 4);
  EXPECT_EQ(Determine({{"TABWIDTH", "100"}}), 32);
  EXPECT_EQ(Determine({{"TABWIDTH", "0"}, {"TS", "3"}, {"VIM_TABSTOP", "6"}}), 3);
  EXPECT_EQ(Determine({{"TABWIDTH", "abc"}, {"TS", "-1"}, {"VIM_TABSTOP", "6"}}), 6);
  EXPECT_EQ(Determine({{"TABWIDTH", ""}}), 2);  // falls through to the editor configuration
}

TEST_F(TabSpanSources, EditorConfigInAParentBeatsProjectFiles) {
  temp_.Write("parent/work/go.mod", "module x\n");
  EXPECT_EQ(Determine(), 4);
  temp_.Write("parent/.editorconfig", "root = true\n[*]\nindent_size = 2\n");
  EXPECT_EQ(Determine(), 2);
  temp_.Write("parent/work/.editorconfig", "[*.go]\ntab_width = 5\n");
  EXPECT_EQ(Determine(), 5);  // the nearest file that gives a value wins
  temp_.Write("parent/work/.editorconfig", "[*.md]\ntab_width = 5\n");
  EXPECT_EQ(Determine(), 2);  // a file without a value passes on to its parent
}

TEST_F(TabSpanSources, SectionsForOtherFilesGiveNothing) {
  temp_.Write("parent/work/.editorconfig", "[*.md]\ntab_width = 3\n");
  EXPECT_EQ(Determine(), 8);
  EXPECT_EQ(Determine({{"TERM", "vt52"}}), 2);
  EXPECT_EQ(Determine({{"TERM", "xterm-VT52"}}), 2);
  EXPECT_EQ(Determine({{"TERM", "vt100"}}), 8);
}

TEST_F(TabSpanSources, UnreadableEditorConfigFallsThrough) {
  std::filesystem::create_directories(Work() / ".editorconfig");  // a directory, not a file
  temp_.Write("parent/work/Cargo.toml", "");
  EXPECT_EQ(Determine(), 4);
}

TEST_F(TabSpanSources, WithoutAWorkingDirectoryTheEditorConfigIsSkipped) {
  temp_.Write("parent/work/.editorconfig", "[*]\nindent_size = 2\n");
  EXPECT_EQ(detail::DetermineTabSpan(LookupIn({{"TERM", "vt52"}}), std::nullopt), 2);
}

TEST(ProjectFiles, MarkAFourColumnProject) {
  const std::pair<const char*, bool> entries[] = {
      {"go.mod", true},        {"package-lock.json", true},
      {"Pipfile", true},       {"build.gradle.kts", true},
      {"composer.json", true}, {"main.go", true},
      {"x.py", true},          {"app.js", true},
      {"types.ts", true},      {"A.java", true},
      {"lib.rs", true},        {".py", true},
      {"README.md", false},    {"data.json", false},
      {"x.jsx", false},        {"Makefile", false},
      {"pipfile", false},      {"x.PY", false},
  };
  for (const auto& [name, marks] : entries) {
    SCOPED_TRACE(name);
    TempDir dir;
    dir.Write(name, "");
    EXPECT_EQ(detail::HasProjectFile(dir.Path()), marks);
  }
}

TEST(ProjectFiles, CountDirectoriesButOnlyInTheWorkingDirectoryItself) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path() / "sub");
  dir.Write("sub/main.go", "");
  dir.Write("sub/go.mod", "");
  EXPECT_FALSE(detail::HasProjectFile(dir.Path()));
  std::filesystem::create_directories(dir.Path() / "package.json");
  EXPECT_TRUE(detail::HasProjectFile(dir.Path()));
  EXPECT_FALSE(detail::HasProjectFile(dir.Path() / "missing"));
}

TEST(EditorConfigFile, ReadsTheFirstWidthOfAnApplyingSection) {
  const std::pair<std::string, std::optional<int>> cases[] = {
      {"[*]\nindent_size = 4\n", 4},
      {"[*]\ntab_width=3", 3},                           // no final line feed
      {"[*.json]\ntab_width = 5\n", 5},                  // ".json" contains ".js"
      {"[*.{go,py}]\nindent_size = 3\n", std::nullopt},  // no ".go" inside the braces
      {"[{Makefile,*.java}]\nindent_size = 7\n", 7},
      {"[*.PY]\nindent_size = 3\n", std::nullopt},  // case-sensitive
      {"tab_width = 3\n[*.md]\n", std::nullopt},    // nothing applies before a section
      {"[*]\nindent_size = tab\ntab_width = 6\n", 6},
      {"[*]\nTab_Width = 6\n", std::nullopt},                    // keys are case-sensitive
      {"[*]\nindent_style = tab\nindent_size\n", std::nullopt},  // no "="
      {"[*]\nindent_size = 0\nindent_size = 40\n", 32},
      {"[*]\nindent_size = = 3\n", std::nullopt},
      {"[*.py]\nindent_size=4\n[*]\nindent_size=2\n", 4},  // reading stops at the first value
      {"[*.md]\nindent_size=2\n[*]\nindent_size=3\n", 3},
      {"[*]\n[*.md]\nindent_size=2\n", std::nullopt},  // a later header ends the section
      {"  [*]  \r\n  # tab_width = 9\n ; tab_width = 9\n\t tab_width\t=\t7  \r\n", 7},
      {"\xE3\x80\x80[*]\xE3\x80\x80\nindent_size =\xC2\xA0"
       "3\n",
       3},  // Unicode white space trimmed
      {"[ * ]\nindent_size = 3\n", std::nullopt},
      {"[*]\nindent_size = +3\n", 3},
      {"", std::nullopt},
  };
  for (const auto& [content, expected] : cases) {
    SCOPED_TRACE(::testing::PrintToString(content));
    TempDir dir;
    EXPECT_EQ(detail::TabSpanFromEditorConfig(dir.Write(".editorconfig", content)), expected);
  }
}

// Only the first 64 KiB of a file count: no real .editorconfig comes near that, and a larger one
// must not hold up the table. A line that the bound cuts is not read either.
TEST(EditorConfigFile, ReadsOnlyItsFirst64KiB) {
  constexpr std::size_t kBound = std::size_t{64} * 1024;
  // "[*]", a comment line, then `last`; the comment is sized so that the file is `size` bytes long.
  const auto sized = [](std::size_t size, const std::string& last) {
    const std::string head = "[*]\n#";
    return head + std::string(size - head.size() - 1 - last.size(), 'x') + "\n" + last;
  };
  const std::pair<std::string, std::optional<int>> cases[] = {
      {sized(kBound, "indent_size = 3\n"), 3},       // the value line ends on the last byte read
      {sized(kBound, "indent_size = 3"), 3},         // the file ends at the bound
      {sized(kBound + 1, "indent_size = 3\n"), {}},  // its line end lies beyond: a cut line
      {sized(kBound + 10, "tab_width = 5" + std::string(20, ' ') + "\n"), {}},
      {"[*]\n# " + std::string(200000, 'x') + "\nindent_size = 3\n", {}},
      {"[*]\ntab_width = 5" + std::string(70000, ' ') + "\nindent_size = 2\n", {}},
      {"[*]\n" + std::string(200000, 'x'), {}},
  };
  for (const auto& [content, expected] : cases) {
    SCOPED_TRACE(content.size());
    TempDir dir;
    EXPECT_EQ(detail::TabSpanFromEditorConfig(dir.Write(".editorconfig", content)), expected);
  }
  TempDir dir;
  EXPECT_EQ(detail::TabSpanFromEditorConfig(dir.Path() / "missing"), std::nullopt);
}

// Bytes this process has read so far (the kernel's count of read() results), or -1 when unknown.
long long BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = -1;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

// A sparse file of 1 GiB answers as its first 64 KiB would, and only about those are read: counted
// in bytes, so a busy machine cannot change the outcome.
TEST(EditorConfigFile, AHugeFileIsNotReadWhole) {
  constexpr off_t kSize = off_t{1} << 30;
  const std::pair<off_t, std::optional<int>> cases[] = {{0, 3}, {kSize - 64, std::nullopt}};
  for (const auto& [offset, expected] : cases) {
    SCOPED_TRACE(offset);
    TempDir dir;
    const std::filesystem::path file = dir.Path() / ".editorconfig";
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::string_view setting = "\n[*]\nindent_size = 3\n";
    EXPECT_EQ(pwrite(fd, setting.data(), setting.size(), offset), static_cast<ssize_t>(setting.size()));
    EXPECT_EQ(ftruncate(fd, kSize), 0);
    close(fd);

    const long long before = BytesReadSoFar();
    ASSERT_GE(before, 0) << "no /proc/self/io";
    EXPECT_EQ(detail::TabSpanFromEditorConfig(file), expected);
    EXPECT_LT(BytesReadSoFar() - before, 1 << 20);
  }
}

// A FIFO, a device or a directory under the name is passed over: not read, and never waited on.
TEST(EditorConfigFile, OnlyRegularFilesAreRead) {
  TempDir dir;
  const std::filesystem::path fifo = dir.Path() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto reading = std::async(std::launch::async, [&] { return detail::TabSpanFromEditorConfig(fifo); });
  if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // lets the blocked reader go
    ADD_FAILURE() << "reading a FIFO blocked";
  }
  EXPECT_EQ(reading.get(), std::nullopt);

  std::filesystem::create_directory(dir.Path() / "directory");
  std::filesystem::create_symlink("/dev/zero", dir.Path() / "device");
  dir.Write("real", "[*]\nindent_size = 3\n");
  std::filesystem::create_symlink(dir.Path() / "real", dir.Path() / "link");
  EXPECT_EQ(detail::TabSpanFromEditorConfig(dir.Path() / "directory"), std::nullopt);
  EXPECT_EQ(detail::TabSpanFromEditorConfig(dir.Path() / "device"), std::nullopt);
  EXPECT_EQ(detail::TabSpanFromEditorConfig("/dev/null"), std::nullopt);
  EXPECT_EQ(detail::TabSpanFromEditorConfig(dir.Path() / "link"), 3);  // a link to a file is followed
}

TEST(TabSpanOnce, IsDeterminedOnlyWhenATabIsMet) {
  std::atomic<int> determinations{0};
  detail::ResetTabSpan([&] {
    ++determinations;
    return 3;
  });
  EXPECT_EQ(TextColumns("plain text"), 10u);
  EXPECT_EQ(TextColumns("币种 and more"), 13u);
  EXPECT_EQ(TextColumns("\x1b[1mbold"), 4u);
  EXPECT_EQ(CutToWidth("abcdef", 3), "abc");
  EXPECT_EQ(determinations, 0);

  EXPECT_EQ(TextColumns("a\tb"), 5u);
  EXPECT_EQ(TextColumns("\t"), 3u);
  EXPECT_EQ(TabSpan(), 3);
  EXPECT_EQ(determinations, 1);
  detail::ResetTabSpan({});
}

TEST(TabSpanOnce, ConcurrentFirstReadersWaitForOneDetermination) {
  std::atomic<int> determinations{0};
  detail::ResetTabSpan([&] {
    ++determinations;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return 6;
  });
  std::vector<int> seen(8, 0);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = TabSpan(); });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(determinations, 1);
  for (int span : seen) EXPECT_EQ(span, 6);
  detail::ResetTabSpan({});
}

}  // namespace
}  // namespace textwidth
