#pragma once
// Reading a generator's input and writing its output whole, for the generators in tools/.
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace tools {

inline std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// False when the file could not be written completely.
inline bool WriteWholeFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  return static_cast<bool>(file.flush());
}

}  // namespace tools
