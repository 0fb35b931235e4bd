// A line whose write fails is lost; the lines after it are still written, and nothing goes to
// standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/line_capture.h"
#include "table/table.h"

namespace table {
namespace {

// Three columns and three rows; with the ASCII glyphs this renders to seven lines, which the first
// test asserts before it relies on that count.
const std::vector<std::string> kTitles = {"币种", "缩写", "发布时间"};
const std::vector<std::vector<std::string>> kRows = {
    {"美元", "USD", "2024-01-02 09:30:00"}, {"日元", "JPY", "2024-01-02 09:30:00"}, {"欧元", "EUR", "-"}};

// The expected lines and every failing run come from this one function, so any difference in what
// arrives can only come from the output it is given.
void RenderTo(lineout::LineOutput& out) {
  TextTable grid(out);
  grid.SetHeader(kTitles);
  grid.ApplyStyle(TableStyle{.glyphs = GlyphSet::Ascii()});
  for (const auto& row : kRows) grid.AppendRow(row);
  grid.Render();
}

// Each captured entry is what one WriteLine call received, so joining all but one of them gives
// the bytes the pipe should hold when that one line is lost.
std::vector<std::string> ExpectedLines() {
  lineout::testing::LineCapture out;
  RenderTo(out);
  return out.lines;
}

// Sends every line to a pipe through one FdLineOutput, but points its descriptor at /dev/full for
// line `failing`, so that exactly that write fails with a real error (ENOSPC).
class FlakyPipe final : public lineout::LineOutput {
 public:
  // The read end is non-blocking so that Drain stops when the pipe is empty instead of waiting;
  // target_ is a separate copy of the write end, so dup2 can repoint it without closing pipe_[1].
  explicit FlakyPipe(std::size_t failing) : failing_(failing) {
    EXPECT_EQ(::pipe(pipe_), 0);
    ::fcntl(pipe_[0], F_SETFL, O_NONBLOCK);
    full_ = ::open("/dev/full", O_WRONLY);
    EXPECT_GE(full_, 0);
    target_ = ::dup(pipe_[1]);
  }
  ~FlakyPipe() override {
    for (const int fd : {pipe_[0], pipe_[1], full_, target_}) ::close(fd);
  }

  void WriteLine(std::string_view line) override {
    // calls_ counts every call, the failing one included, so `failing` is the zero-based index of
    // the line sent to /dev/full.
    const bool fail = calls_++ == failing_;
    ::dup2(fail ? full_ : pipe_[1], target_);
    lineout::FdLineOutput(target_).WriteLine(line);
    // Draining after every line keeps the pipe from filling up during a render.
    received += Drain();
  }

  std::string received;

 private:
  // Reads until read returns 0 or -1, which on the non-blocking end includes the case where no
  // data is left.
  std::string Drain() {
    std::string data;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe_[0], buffer, sizeof buffer)) > 0;)
      data.append(buffer, static_cast<std::size_t>(n));
    return data;
  }

  std::size_t failing_;
  std::size_t calls_ = 0;
  int pipe_[2] = {-1, -1};
  int full_ = -1;
  int target_ = -1;
};

TEST(WriteFailure, FailedLineIsLostAndTheRestFollows) {
  const std::vector<std::string> expected = ExpectedLines();
  ASSERT_EQ(expected.size(), 7u);
  for (std::size_t failing = 0; failing < expected.size(); ++failing) {
    std::string wanted;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (i != failing) wanted += expected[i];
    }
    FlakyPipe out(failing);
    ::testing::internal::CaptureStderr();
    RenderTo(out);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(out.received, wanted) << "line " << failing << " failed";
  }
}

TEST(WriteFailure, EveryWriteFailingIsQuiet) {
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  // /dev/full fails each write with ENOSPC, and -1 is no descriptor at all; both must leave
  // standard error empty.
  for (const int fd : {full, -1}) {
    lineout::FdLineOutput out(fd);
    ::testing::internal::CaptureStderr();
    RenderTo(out);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "fd " << fd;
  }
  ::close(full);
}

}  // namespace
}  // namespace table
