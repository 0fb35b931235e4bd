#include "rates/json_unescape.h"

#include <cstddef>
#include <cstdint>

namespace rates::detail {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The length of the well-formed UTF-8 sequence that starts at p, or 0 when the lead byte does not
// start one. Surrogates (ED A0..BF) and overlong forms (C0, C1, E0 80..9F, F0 80..8F) are not
// well-formed, nor is anything beyond U+10FFFF.
std::size_t Utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
  const unsigned char lead = *p;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (static_cast<std::size_t>(end - p) < length) return 0;
  if (p[1] < low || p[1] > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  }
  return length;
}

void AppendUtf8(char32_t cp, std::string& out) {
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

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a \uXXXX escape starting at p, or -1 when p does not start one.
std::int32_t EscapedCodeUnit(const unsigned char* p, const unsigned char* end) {
  if (end - p < 6 || p[0] != '\\' || p[1] != 'u') return -1;
  std::int32_t unit = 0;
  for (int i = 2; i < 6; ++i) {
    const int digit = HexValue(p[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool IsHighSurrogate(std::int32_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool IsLowSurrogate(std::int32_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

// Decodes the escape at p (a backslash) and returns the number of bytes it took.
std::size_t AppendEscape(const unsigned char* p, const unsigned char* end, std::string& out) {
  switch (p[1]) {
    case 'b': out += '\b'; return 2;
    case 'f': out += '\f'; return 2;
    case 'n': out += '\n'; return 2;
    case 'r': out += '\r'; return 2;
    case 't': out += '\t'; return 2;
    case 'u': break;
    default: out += static_cast<char>(p[1]); return 2;  // " \ /
  }
  const std::int32_t unit = EscapedCodeUnit(p, end);
  if (!IsHighSurrogate(unit) && !IsLowSurrogate(unit)) {
    AppendUtf8(static_cast<char32_t>(unit), out);
    return 6;
  }
  // A surrogate counts only as the first half of a pair completed by the very next escape. When
  // that fails, this half alone becomes U+FFFD and the next escape is decoded on its own.
  const std::int32_t next = EscapedCodeUnit(p + 6, end);
  if (IsHighSurrogate(unit) && IsLowSurrogate(next)) {
    AppendUtf8(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(next) - 0xDC00), out);
    return 12;
  }
  AppendUtf8(kReplacement, out);
  return 6;
}

}  // namespace

void AssignUnescaped(std::string_view raw, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
  const auto* const end = p + raw.size();
  out.clear();
  out.reserve(raw.size());
  while (p != end) {
    // Copy the longest run that needs no change in one step.
    const unsigned char* run = p;
    for (;;) {
      while (run != end && *run < 0x80 && *run != '\\') ++run;
      if (run == end || *run == '\\') break;
      const std::size_t length = Utf8SequenceLength(run, end);
      if (length == 0) break;
      run += length;
    }
    out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(run - p));
    p = run;
    if (p == end) break;
    if (*p == '\\') {
      p += AppendEscape(p, end, out);
    } else {
      AppendUtf8(kReplacement, out);  // one replacement per byte that starts no sequence
      ++p;
    }
  }
}

}  // namespace rates::detail
