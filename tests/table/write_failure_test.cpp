// A line whose write fails is lost; the lines after it are still written, and nothing goes to
// standard error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "table/line_capture.h"
#include "table/table.h"

namespace table {
namespace {

const std::vector<std::string> kTitles = {"币种", "缩写", "发布时间"};
const std::vector<std::vector<std::string>> kRows = {
    {"美元", "USD", "2024-01-02 09:30:00"}, {"日元", "JPY", "2024-01-02 09:30:00"}, {"欧元", "EUR", "-"}};

void RenderTo(LineOutput& out) {
  TextTable grid(out);
  grid.SetHeader(kTitles);
  grid.ApplyStyle(TableStyle{.glyphs = GlyphSet::Ascii()});
  for (const auto& row : kRows) grid.AppendRow(row);
  grid.Render();
}

std::vector<std::string> ExpectedLines() {
  testing::LineCapture out;
  RenderTo(out);
  return out.lines;
}

// Sends every line to a non-blocking pipe, but fills the pipe just before line `failing` so that
// its write fails with EAGAIN; the reader drains the pipe after each line.
class FlakyPipe final : public LineOutput {
 public:
  explicit FlakyPipe(std::size_t failing) : failing_(failing) {
    EXPECT_EQ(::pipe(fds_), 0);
    ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    ::fcntl(fds_[1], F_SETFL, O_NONBLOCK);
  }
  ~FlakyPipe() override {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }

  void WriteLine(std::string_view line) override {
    const bool fail = calls_++ == failing_;
    if (fail) Fill();
    FdLineOutput(fds_[1]).WriteLine(line);
    std::string drained = Drain();
    if (!fail) received += drained;
  }

  std::string received;

 private:
  void Fill() {
    const std::string block(4096, 'f');
    while (::write(fds_[1], block.data(), block.size()) > 0) {
    }
    while (::write(fds_[1], "f", 1) > 0) {
    }
    EXPECT_EQ(errno, EAGAIN);
  }

  std::string Drain() {
    std::string data;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;) data.append(buffer, static_cast<std::size_t>(n));
    return data;
  }

  std::size_t failing_;
  std::size_t calls_ = 0;
  int fds_[2] = {-1, -1};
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
  for (const int fd : {full, -1}) {
    FdLineOutput out(fd);
    ::testing::internal::CaptureStderr();
    RenderTo(out);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "fd " << fd;
  }
  ::close(full);
}

}  // namespace
}  // namespace table
