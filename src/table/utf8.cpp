/*
 * Decodes, checks and encodes UTF-8 strictly for the table code: DecodeAt reads one code point at
 * a position and reports a byte that starts no valid sequence as an invalid replacement character
 * of length one, which IsValidUtf8 uses to reject a text and callers can use to step past a bad
 * byte.
 */
#include "table/detail/utf8.h"

namespace table::detail {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

constexpr DecodedChar kInvalid{kReplacementCharacter, 1, false};

}  // namespace

DecodedChar DecodeAt(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return {lead, 1, true};

  std::size_t length = 0;
  char32_t value = 0;
  char32_t smallest = 0;  // below this the form is overlong
  // Leads 0xC0 and 0xC1 are left out because they could only give overlong forms; for example,
  // 0xC3 0xA9 gives 0x03 << 6 | 0x29 = U+00E9.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
    smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    smallest = 0x10000;
  } else {
    return kInvalid;
  }
  // A sequence cut off by the end of the text is invalid; pos must be below text.size().
  if (text.size() - pos < length) return kInvalid;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    if (!IsContinuation(byte)) return kInvalid;
    value = (value << 6) | (byte & 0x3F);
  }
  // For example, E0 80 80 decodes to 0, which is below 0x800, so it is rejected as overlong.
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kInvalid;
  return {value, length, true};
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const DecodedChar decoded = DecodeAt(text, pos);
    if (!decoded.valid) return false;
    pos += decoded.length;
  }
  return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace table::detail
