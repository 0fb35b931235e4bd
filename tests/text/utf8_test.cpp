// The strict UTF-8 decoder every module reads text with, at the edges of each sequence length.
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace text {
namespace {

struct DecodeCase {
  std::string_view bytes;
  char32_t codePoint;
  std::size_t length;
};

// clang-format off
constexpr DecodeCase kDecodeCases[] = {
    {{"\0", 1}, 0x00, 1},
    {"\x7f", 0x7F, 1},
    {"\xc2\x80", 0x80, 2},                  // smallest two-byte form
    {"\xdf\xbf", 0x7FF, 2},
    {"\xe0\xa0\x80", 0x800, 3},             // smallest three-byte form
    {"\xed\x9f\xbf", 0xD7FF, 3},            // just below the surrogates
    {"\xee\x80\x80", 0xE000, 3},            // just above them
    {"\xef\xbf\xbd", 0xFFFD, 3},            // a real U+FFFD is valid
    {"\xef\xbf\xbf", 0xFFFF, 3},
    {"\xf0\x90\x80\x80", 0x10000, 4},       // smallest four-byte form
    {"\xf4\x8f\xbf\xbf", 0x10FFFF, 4},      // largest code point
    // Each of these starts no valid sequence: the first byte alone is taken.
    {"\x80", kReplacement, 1},              // lone continuation byte
    {"\xc0\x80", kReplacement, 1},          // overlong NUL
    {"\xc1\xbf", kReplacement, 1},          // overlong
    {"\xe0\x9f\xbf", kReplacement, 1},      // overlong three-byte form
    {"\xf0\x8f\xbf\xbf", kReplacement, 1},  // overlong four-byte form
    {"\xed\xa0\x80", kReplacement, 1},      // high surrogate
    {"\xed\xbf\xbf", kReplacement, 1},      // low surrogate
    {"\xf4\x90\x80\x80", kReplacement, 1},  // above U+10FFFF
    {"\xf5\x80\x80\x80", kReplacement, 1},
    {"\xff", kReplacement, 1},
    {"\xc3", kReplacement, 1},              // cut at the end of the text
    {"\xe4\xb8", kReplacement, 1},
    {"\xf0\x9f\x98", kReplacement, 1},
    {"\xc3(", kReplacement, 1},             // a non-continuation byte where one is due
    {"\xe4\xb8(", kReplacement, 1},
};
// clang-format on

TEST(Utf8Test, DecodesOneCodePointOrOneInvalidByte) {
  for (const DecodeCase& c : kDecodeCases) {
    const Decoded decoded = DecodeAt(c.bytes, 0);
    EXPECT_EQ(decoded.codePoint, c.codePoint) << "bytes: " << c.bytes;
    EXPECT_EQ(decoded.length, c.length) << "bytes: " << c.bytes;
    EXPECT_EQ(decoded.Valid(), !(c.codePoint == kReplacement && c.length == 1)) << "bytes: " << c.bytes;
    EXPECT_EQ(IsValidUtf8(c.bytes), decoded.Valid() && decoded.length == c.bytes.size()) << "bytes: " << c.bytes;
  }
}

TEST(Utf8Test, DecodesFromAPositionWithoutReadingPastTheText) {
  const std::string_view whole = "a\xe4\xb8\xad\xe4\xb8";
  EXPECT_EQ(DecodeAt(whole, 1).codePoint, U'中');
  // The view ends inside the sequence though the buffer goes on.
  EXPECT_FALSE(DecodeAt(whole.substr(0, 3), 1).Valid());
  EXPECT_FALSE(DecodeAt(whole, 4).Valid());
  EXPECT_FALSE(IsValidUtf8(whole));
  EXPECT_TRUE(IsValidUtf8(whole.substr(0, 4)));
}

TEST(Utf8Test, EncodingRoundTripsAtEverySequenceLength) {
  for (const char32_t cp :
       {U'\0', U'\x7f', U'\x80', U'\x7ff', U'\x800', U'\xd7ff', U'\xe000', U'\xffff', U'\x10000', U'\x10ffff'}) {
    std::string bytes;
    AppendUtf8(bytes, cp);
    const Decoded decoded = DecodeAt(bytes, 0);
    EXPECT_EQ(decoded.codePoint, cp);
    EXPECT_EQ(decoded.length, bytes.size());
  }
}

}  // namespace
}  // namespace text
