/*
 * Walks the text one byte at a time while it is ASCII, and one whole sequence at a time beyond
 * that, with DecodeUtf8 checking each sequence. The output is built up in a single string and
 * wrapped in quotes.
 */
#include "rates/quoted_text.h"

#include <cstdint>
#include <cstdio>

namespace rates::detail {
namespace {

// Length of the valid UTF-8 sequence at the start of `s` and its code point; 0 when not valid.
std::size_t DecodeUtf8(std::string_view s, char32_t& cp) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  std::size_t len = 0;
  char32_t min = 0;
  // The lead byte gives the length, its payload bits and the least code point that length may
  // encode; for example, C3 A9 gives cp = 0x03<<6 | 0x29 = 0xE9, which is above 0x80.
  if (c >= 0xc2 && c <= 0xdf) len = 2, cp = c & 0x1f, min = 0x80;
  else if (c >= 0xe0 && c <= 0xef) len = 3, cp = c & 0x0f, min = 0x800;
  else if (c >= 0xf0 && c <= 0xf4) len = 4, cp = c & 0x07, min = 0x10000;
  else return 0;
  if (s.size() < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    if ((b(i) & 0xc0) != 0x80) return 0;
    cp = (cp << 6) | (b(i) & 0x3f);
  }
  // Overlong forms fall below min; surrogates and values past U+10FFFF are refused as well.
  if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  return len;
}

void AppendHex(std::string& out, const char* format, unsigned value) {
  char buf[16];
  // Both formats print at most six characters for the values passed here, which fits the buffer.
  std::snprintf(buf, sizeof buf, format, value);
  out += buf;
}

}  // namespace

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        default:
          if (c < 0x20 || c == 0x7f) AppendHex(out, "\\x%02x", c);
          else out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    char32_t cp = 0;
    const std::size_t len = DecodeUtf8(text.substr(i), cp);
    if (len == 0) {
      // An invalid byte is escaped on its own, and scanning resumes at the next byte, which may
      // begin a valid sequence.
      AppendHex(out, "\\x%02x", c);
      ++i;
    } else if (cp < 0xa0) {  // C1 control characters
      AppendHex(out, "\\u%04x", static_cast<unsigned>(cp));
      i += len;
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
  }
  out += '"';
  return out;
}

}  // namespace rates::detail
