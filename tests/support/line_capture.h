#pragma once
// A LineOutput that keeps every line it is handed, for comparing output line by line.
#include <string>
#include <string_view>
#include <vector>

#include "lineout/lineout.h"

namespace lineout::testing {

class LineCapture final : public LineOutput {
 public:
  void WriteLine(std::string_view line) override { lines.emplace_back(line); }

  std::string Joined() const {
    std::string all;
    for (const std::string& line : lines) all += line;
    return all;
  }

  std::vector<std::string> lines;
};

}  // namespace lineout::testing
