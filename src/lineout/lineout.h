#pragma once
// lineout: where the program's output lines go. Each call hands over one complete line, its line
// ending included, so that a line reaches its reader in one piece.
#include <string_view>

namespace lineout {

class LineOutput {
 public:
  virtual ~LineOutput() = default;
  virtual void WriteLine(std::string_view line) = 0;
};

// Hands each line to a file descriptor in one write(2) where it can: a partial write is completed,
// an interrupted one retried, and on a non-blocking descriptor that is full the line waits until it
// can be written whole. Other failures lose the line and are ignored; a closed pipe ends the process
// through SIGPIPE as usual.
class FdLineOutput final : public LineOutput {
 public:
  explicit FdLineOutput(int fd) : fd_(fd) {}
  void WriteLine(std::string_view line) override;

 private:
  int fd_;
};

}  // namespace lineout
