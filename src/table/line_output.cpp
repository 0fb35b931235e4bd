#include "table/line_output.h"

#include <cerrno>
#include <unistd.h>

namespace table {

void FdLineOutput::WriteLine(std::string_view line) {
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t written = ::write(fd_, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // the line is lost; the caller goes on with the next one
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace table
