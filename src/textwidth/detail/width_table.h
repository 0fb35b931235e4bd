#pragma once
// The generated width class of every code point (width_table.cpp, written by tools/gen_unicode_tables).
#include <cstddef>
#include <cstdint>

namespace textwidth::detail {

// What the table says about a code point. Tab and box drawing are decided by the caller, since they
// depend on TabSpan and NarrowBoxDrawing; controls, marks and format characters are kZero.
enum class WidthClass : std::uint8_t { kZero = 0, kOne = 1, kWide = 2, kAmbiguous = 3 };

// Two stages: the code point's block (256 code points) picks one of the distinct blocks, which holds
// four 2-bit classes per byte. About 11 KiB in all.
inline constexpr int kWidthBlockShift = 8;
inline constexpr std::size_t kWidthBlockIndexSize = 0x110000 >> kWidthBlockShift;
inline constexpr std::size_t kWidthBlockBytes = (std::size_t{1} << kWidthBlockShift) / 4;

extern const std::uint8_t kWidthBlockIndex[kWidthBlockIndexSize];
extern const std::uint8_t kWidthBlocks[];

// cp must be at most U+10FFFF.
inline WidthClass ClassOfCodePoint(char32_t cp) {
  const std::size_t block = kWidthBlockIndex[cp >> kWidthBlockShift];
  const std::size_t low = cp & ((1u << kWidthBlockShift) - 1);
  const unsigned byte = kWidthBlocks[block * kWidthBlockBytes + (low >> 2)];
  return static_cast<WidthClass>((byte >> ((low & 3) * 2)) & 3);
}

}  // namespace textwidth::detail
