#include "reply/detail/json_syntax_error.h"

#include <utility>

namespace reply::detail {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Latin-1 code points that have no visible glyph: the C1 controls, the no-break space and the soft
// hyphen. Every other code point from 0xA1 to 0xFF is a letter, digit, punctuation or symbol.
bool IsPrintableLatin1(unsigned char byte) { return byte > 0xA0 && byte != 0xAD; }

}  // namespace

std::string QuotedByte(unsigned char byte) {
  std::string shown = "'";
  switch (byte) {
    case '\'': shown += "\\'"; break;
    case '\\': shown += "\\\\"; break;
    case '\a': shown += "\\a"; break;
    case '\b': shown += "\\b"; break;
    case '\f': shown += "\\f"; break;
    case '\n': shown += "\\n"; break;
    case '\r': shown += "\\r"; break;
    case '\t': shown += "\\t"; break;
    case '\v': shown += "\\v"; break;
    default:
      if (byte < 0x20 || byte == 0x7F) {
        shown += "\\x";
        shown += kHexDigits[byte >> 4];
        shown += kHexDigits[byte & 0xF];
      } else if (byte < 0x80) {
        shown += static_cast<char>(byte);
      } else if (IsPrintableLatin1(byte)) {
        // The code point equals the byte; two bytes of UTF-8 encode it.
        shown += static_cast<char>(0xC0 | (byte >> 6));
        shown += static_cast<char>(0x80 | (byte & 0x3F));
      } else {
        shown += "\\u00";
        shown += kHexDigits[byte >> 4];
        shown += kHexDigits[byte & 0xF];
      }
  }
  shown += '\'';
  return shown;
}

DecodeError InvalidCharacter(unsigned char byte, std::string_view context) {
  std::string text = "invalid character ";
  text += QuotedByte(byte);
  text += ' ';
  text += context;
  return DecodeError{std::move(text)};
}

DecodeError UnexpectedEnd() { return DecodeError{"unexpected end of JSON input"}; }

}  // namespace reply::detail
