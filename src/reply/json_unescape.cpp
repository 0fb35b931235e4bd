#include "reply/detail/json_unescape.h"

#include <cstddef>
#include <cstdint>

#include "text/utf8.h"

namespace reply::detail {
namespace {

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
    text::AppendUtf8(out, static_cast<char32_t>(unit));
    return 6;
  }
  // A surrogate counts only as the first half of a pair completed by the very next escape. When
  // that fails, this half alone becomes U+FFFD and the next escape is decoded on its own.
  const std::int32_t next = EscapedCodeUnit(p + 6, end);
  if (IsHighSurrogate(unit) && IsLowSurrogate(next)) {
    text::AppendUtf8(out,
                     0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(next) - 0xDC00));
    return 12;
  }
  text::AppendUtf8(out, text::kReplacement);
  return 6;
}

}  // namespace

void AssignUnescaped(std::string_view raw, std::string& out) {
  const auto* const begin = reinterpret_cast<const unsigned char*>(raw.data());
  const auto* const end = begin + raw.size();
  const auto* p = begin;
  out.clear();
  out.reserve(raw.size());
  while (p != end) {
    // Copy the longest run that needs no change in one step.
    const unsigned char* run = p;
    for (;;) {
      while (run != end && *run < 0x80 && *run != '\\') ++run;
      if (run == end || *run == '\\') break;
      const text::Decoded decoded = text::DecodeAt(raw, static_cast<std::size_t>(run - begin));
      if (!decoded.Valid()) break;
      run += decoded.length;
    }
    out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(run - p));
    p = run;
    if (p == end) break;
    if (*p == '\\') {
      p += AppendEscape(p, end, out);
    } else {
      text::AppendUtf8(out, text::kReplacement);  // one replacement per byte that starts no sequence
      ++p;
    }
  }
}

}  // namespace reply::detail
