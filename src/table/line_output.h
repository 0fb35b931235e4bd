#pragma once
// Where output lines go: each call hands over one complete line, its "\n" included.
#include <string_view>

namespace table {

class LineOutput {
 public:
  virtual ~LineOutput() = default;
  virtual void WriteLine(std::string_view line) = 0;
};

// Hands each line to a file descriptor in a single write(2), looping only on a partial write.
// Failures are ignored; a closed pipe ends the process through SIGPIPE as usual.
class FdLineOutput final : public LineOutput {
 public:
  explicit FdLineOutput(int fd) : fd_(fd) {}
  void WriteLine(std::string_view line) override;

 private:
  int fd_;
};

}  // namespace table
