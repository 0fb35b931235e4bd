#include "app/quote.h"

#include <cstdint>
#include <cstdio>

#include "app/printable.h"

namespace app {
namespace {

struct Decoded {
  char32_t cp;
  std::size_t length;  // 0: the byte at the position starts no valid sequence
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
Decoded DecodeOne(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t min = 0;
  // Lead bytes 0xC0, 0xC1 and those above 0xF4 fall to the last branch: they could only start
  // overlong forms or code points past U+10FFFF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return {0, 0};
  }
  if (i + length > s.size()) return {0, 0};
  for (std::size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return {0, 0};
    cp = (cp << 6) | (b & 0x3F);
  }
  // Example: E0 80 80 builds cp 0, below the three-byte minimum 0x800, so the overlong form is
  // rejected; each of its bytes then fails alone and the three come out as \xe0\x80\x80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
  return {cp, length};
}

void AppendHex(std::string& out, const char* prefix, std::uint32_t value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%s%0*x", prefix, digits, static_cast<unsigned>(value));
  out += buffer;
}

}  // namespace

std::string QuoteText(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = DecodeOne(text, i);
    if (d.length == 0) {
      AppendHex(out, "\\x", static_cast<unsigned char>(text[i]), 2);
      ++i;
      continue;
    }
    const char32_t cp = d.cp;
    if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (detail::IsPrintable(cp)) {
      out.append(text.substr(i, d.length));
    } else {
      switch (cp) {
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        default:
          if (cp < 0x20 || cp == 0x7F) {
            AppendHex(out, "\\x", cp, 2);
          } else if (cp < 0x10000) {
            AppendHex(out, "\\u", cp, 4);
          } else {
            AppendHex(out, "\\U", cp, 8);
          }
      }
    }
    i += d.length;
  }
  out += '"';
  return out;
}

}  // namespace app
