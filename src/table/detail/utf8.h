#pragma once
// UTF-8 decoding and encoding for cell preparation.
#include <cstddef>
#include <string>
#include <string_view>

namespace table::detail {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

struct DecodedChar {
  char32_t value;       // U+FFFD when the bytes at the position start no valid sequence
  std::size_t length;   // bytes consumed: the sequence, or 1 for an invalid byte
  bool valid;
};

// Decodes the character starting at text[pos] (pos < text.size()). Overlong forms, surrogates and
// values above U+10FFFF are invalid.
DecodedChar DecodeAt(std::string_view text, std::size_t pos);

bool IsValidUtf8(std::string_view text);

void AppendUtf8(std::string& out, char32_t cp);

}  // namespace table::detail
