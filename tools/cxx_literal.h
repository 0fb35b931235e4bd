#pragma once
// Writing bytes as the body of a C++ string literal, for the generators that embed data in sources.
#include <cstdio>
#include <string>
#include <string_view>

namespace tools {

// Appends `bytes` escaped for a "..." literal: printable ASCII as it is, the rest as three-digit octal
// escapes (three digits never run into the next byte). With `breakAfterNewline`, the literal is closed
// and reopened on a new line after each newline byte, to keep text readable.
inline void AppendLiteralBody(std::string& out, std::string_view bytes, bool breakAfterNewline = false,
                              std::string_view indent = "    ") {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '?': out += "\\?"; break;  // never part of a trigraph-like sequence
      default:
        if (c >= 0x20 && c < 0x7f) {
          out += static_cast<char>(c);
        } else {
          char octal[5];
          std::snprintf(octal, sizeof octal, "\\%03o", c);
          out += octal;
        }
    }
    if (breakAfterNewline && c == '\n' && i + 1 < bytes.size()) {
      out += "\"\n";
      out += indent;
      out += '"';
    }
  }
}

}  // namespace tools
