// A line whose write fails is lost; the lines after it are still written, and nothing goes to
// standard error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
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

// Sends every line to a pipe through one FdLineOutput, but points its descriptor at /dev/full for
// line `failing`, so that exactly that write fails with a real error (ENOSPC).
class FlakyPipe final : public LineOutput {
 public:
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
    const bool fail = calls_++ == failing_;
    ::dup2(fail ? full_ : pipe_[1], target_);
    FdLineOutput(target_).WriteLine(line);
    received += Drain();
  }

  std::string received;

 private:
  std::string Drain() {
    std::string data;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe_[0], buffer, sizeof buffer)) > 0;) data.append(buffer, static_cast<std::size_t>(n));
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

// A caller may hand over a non-blocking pipe and read it late: a line that cannot be written yet
// is waited for and then written whole, also when the pipe takes only part of it at first.
TEST(WriteFailure, NonBlockingPipeReadLateGetsEveryLine) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
  std::string sent;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < 3000; ++i) {
    // Lines of up to about 9 KB: longer than the atomic pipe write, so some writes come back short.
    std::string line = std::to_string(i) + ":" + std::string((i * 7919) % 9000, static_cast<char>('a' + i % 26));
    line += '\n';
    sent += line;
    lines.push_back(std::move(line));
  }

  std::string received;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // late, so the pipe fills up first
    char buffer[65536];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<std::size_t>(n));
  });
  {
    FdLineOutput out(fds[1]);
    for (const std::string& line : lines) out.WriteLine(line);
    ::close(fds[1]);
  }
  reader.join();
  ::close(fds[0]);
  EXPECT_EQ(received.size(), sent.size());
  EXPECT_TRUE(received == sent);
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
