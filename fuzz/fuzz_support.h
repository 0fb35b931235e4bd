#pragma once
// Helpers shared by the fuzz targets: failing loudly on a broken property, and a plain UTF-8 decoder
// written from the standard's table of well-formed byte sequences, independent of the project's own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace fuzz {

// Aborts with the property and the text concerned, so that libFuzzer keeps the input as a crash.
inline void Require(bool holds, const char* what, std::string_view text) {
  if (holds) return;
  std::fprintf(stderr, "property violated: %s\ntext (%zu bytes): ", what, text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      std::fputc(byte, stderr);
    } else {
      std::fprintf(stderr, "\\x%02x", byte);
    }
  }
  std::fputc('\n', stderr);
  std::abort();
}

struct CodePoint {
  char32_t value;      // U+FFFD for a byte that starts no well-formed sequence
  std::size_t length;  // bytes taken: the sequence, or 1
  bool valid;
};

inline CodePoint DecodeAt(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return {b, 1, true};
  std::size_t trail = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  char32_t value = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    trail = 1, value = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    trail = 2, value = b & 0x0F;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    trail = 3, value = b & 0x07;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return {0xFFFD, 1, false};
  }
  if (i + trail >= s.size()) return {0xFFFD, 1, false};
  for (std::size_t k = 1; k <= trail; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    const unsigned char lo = k == 1 ? low : 0x80;
    const unsigned char hi = k == 1 ? high : 0xBF;
    if (c < lo || c > hi) return {0xFFFD, 1, false};
    value = (value << 6) | (c & 0x3F);
  }
  return {value, trail + 1, true};
}

inline bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const CodePoint cp = DecodeAt(s, i);
    if (!cp.valid) return false;
    i += cp.length;
  }
  return true;
}

inline std::u32string Decode(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const CodePoint cp = DecodeAt(s, i);
    out += cp.value;
    i += cp.length;
  }
  return out;
}

// Encoding needs no independent check here: the project's one encoder builds the fuzzers' texts.
using text::AppendUtf8;

// Whether a message shows plainly: valid UTF-8 without controls, format characters or separators
// other than the ASCII space, so that text from a peer can neither start a new line nor steer a
// terminal (no C0 or C1 control, no bidirectional mark, no line or paragraph separator).
inline bool ShowsPlainly(std::string_view s) {
  if (!IsValidUtf8(s)) return false;
  for (const char32_t c : Decode(s)) {
    if (c < 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD || c == 0x1680 || c == 0x180E) return false;
    if ((c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x206F)) return false;
    if (c == 0x3000 || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xE0000 && c <= 0xE007F)) return false;
  }
  return true;
}

// Reads the fuzz input from the front: small numbers first, the rest as text.
class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

  // The next byte, or 0 once the input is used up.
  std::uint8_t Byte() {
    if (rest_.empty()) return 0;
    const auto byte = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return byte;
  }
  // The next `count` bytes, fewer at the end of the input.
  std::string_view Bytes(std::size_t count) {
    const std::string_view taken = rest_.substr(0, count);
    rest_.remove_prefix(taken.size());
    return taken;
  }
  std::string_view Rest() const { return rest_; }

 private:
  std::string_view rest_;
};

}  // namespace fuzz
