// Lines handed to a file descriptor arrive whole, also through a non-blocking pipe read late.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "lineout/lineout.h"

namespace lineout {
namespace {

// A caller may hand over a non-blocking pipe and read it late: a line that cannot be written yet
// is waited for and then written whole, also when the pipe takes only part of it at first.
TEST(FdLineOutput, NonBlockingPipeReadLateGetsEveryLine) {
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
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
      received.append(buffer, static_cast<std::size_t>(n));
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

}  // namespace
}  // namespace lineout
