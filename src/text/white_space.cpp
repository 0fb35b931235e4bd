/*
 * Classifies code points by the Unicode White_Space property and trims UTF-8 text by it, returning
 * a view into the input.
 */
#include "text/white_space.h"

#include <cstddef>

#include "text/utf8.h"

namespace text {

bool IsWhiteSpace(char32_t cp) {
  // Up to the space, only tab through carriage return and the space itself count.
  if (cp <= 0x20) return cp == 0x20 || (cp >= 0x09 && cp <= 0x0D);
  if (cp < 0x85) return false;
  switch (cp) {
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    default: return cp >= 0x2000 && cp <= 0x200A;
  }
}

std::string_view TrimWhiteSpace(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const Decoded decoded = DecodeAt(text, pos);
    if (!decoded.Valid() || !IsWhiteSpace(decoded.codePoint)) break;
    pos += decoded.length;
  }
  const std::size_t begin = pos;
  std::size_t end = begin;
  while (pos < text.size()) {
    const Decoded decoded = DecodeAt(text, pos);
    pos += decoded.length;
    // Invalid bytes count as kept, so end moves past them.
    if (!decoded.Valid() || !IsWhiteSpace(decoded.codePoint)) end = pos;
  }
  return text.substr(begin, end - begin);
}

}  // namespace text
