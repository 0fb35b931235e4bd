// The Unicode White_Space property and trimming by it.
#include "text/white_space.h"

#include <gtest/gtest.h>

#include <vector>

namespace text {
namespace {

// The non-members sit right beside members, such as 0x08 and 0x0E around the run from 0x09 to
// 0x0D, 0x84 and 0x86 around 0x85, and 0x2027 and 0x202A around 0x2028 and 0x2029.
TEST(WhiteSpace, SetIsExact) {
  const std::vector<char32_t> whiteSpace = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,  0x1680,
                                            0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (const char32_t cp : whiteSpace) EXPECT_TRUE(IsWhiteSpace(cp)) << std::hex << static_cast<unsigned>(cp);
  const std::vector<char32_t> notWhiteSpace = {0x00,   0x08,   0x0E,   0x1C,   0x1F,   0x21,   0x84,   0x86,
                                               0x180E, 0x200B, 0x200C, 0x2027, 0x202A, 0x2060, 0xFEFF, 0x3001};
  for (const char32_t cp : notWhiteSpace) EXPECT_FALSE(IsWhiteSpace(cp)) << std::hex << static_cast<unsigned>(cp);
}

TEST(WhiteSpace, TrimStripsBothEndsOnly) {
  EXPECT_EQ(TrimWhiteSpace(" \t\u3000a b\u00A0\r\n"), "a b");
  // The line and paragraph separators are White_Space, so a text made only of them trims to empty.
  EXPECT_EQ(TrimWhiteSpace("\u2028\u2029"), "");
  // Invalid bytes and U+200B are not White_Space.
  EXPECT_EQ(TrimWhiteSpace(" \xFF "), "\xFF");
  EXPECT_EQ(TrimWhiteSpace("\u200Bx\u200B"), "\u200Bx\u200B");
}

}  // namespace
}  // namespace text
