/*
 * Escapes a text one decoded code point at a time, keeping printable characters as their original
 * bytes and writing every other character as a backslash escape; QuoteText wraps the result in
 * double quotes.
 */
#include "text/quote.h"

#include <cstdint>
#include <cstdio>

#include "text/detail/printable.h"
#include "text/utf8.h"

namespace text {
namespace {

void AppendHex(std::string& out, const char* prefix, std::uint32_t value, int digits) {
  char buffer[16];
  // Writes zero-padded lower-case hex of the given width: prefix \x, value 0x7 and two digits give
  // \x07.
  std::snprintf(buffer, sizeof buffer, "%s%0*x", prefix, digits, static_cast<unsigned>(value));
  out += buffer;
}

}  // namespace

std::string QuoteText(std::string_view text) { return '"' + EscapeText(text) + '"'; }

std::string EscapeText(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = DecodeAt(text, i);
    // A byte that starts no valid sequence is shown as its own value and skipped alone, so
    // decoding resumes at the next byte.
    if (!d.Valid()) {
      AppendHex(out, "\\x", static_cast<unsigned char>(text[i]), 2);
      ++i;
      continue;
    }
    const char32_t cp = d.codePoint;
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
  return out;
}

}  // namespace text
