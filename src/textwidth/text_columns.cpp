// TextColumns: the terminal columns of a text.
#include <cstdint>
#include <cstring>
#include <optional>

#include "text/utf8.h"
#include "textwidth/detail/measure.h"
#include "textwidth/detail/width_memo.h"
#include "textwidth/textwidth.h"

namespace textwidth {
namespace detail {
namespace {

using text::DecodeAt;
using text::Decoded;

constexpr std::size_t kMemoCapacity = 8192;
// Long texts are where the memo pays (a 200-column mixed text: about 60 ns from the memo against
// 300 ns measured), and where it must not hoard: 1 MiB holds a few thousand such texts.
constexpr std::size_t kMemoBytes = std::size_t{1} << 20;
// Below this many bytes measuring again costs less than a memo lookup (hash, lock, list update): the
// column titles take about 10 to 15 ns measured, 20 ns from the memo (bench/textwidth_bench.cpp).
constexpr std::size_t kMemoMinBytes = 32;

WidthMemo& Memo() {
  static WidthMemo memo(kMemoCapacity, kMemoBytes);
  return memo;
}

bool IsPrintableAscii(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }

// Length of the run of printable ASCII bytes (U+0020..U+007E) at the start of [data, data + size),
// eight bytes at a time.
std::size_t PrintableAsciiRun(const char* data, std::size_t size) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t x;
    std::memcpy(&x, data + i, 8);
    const std::uint64_t below20 = (x - 0x20 * kOnes) & ~x;  // high bit set where a byte is below 0x20
    const std::uint64_t y = x ^ (0x7F * kOnes);
    const std::uint64_t is7f = (y - kOnes) & ~y;  // high bit set where a byte is 0x7F
    if ((x | below20 | is7f) & kHighs) break;
  }
  while (i < size && IsPrintableAscii(static_cast<unsigned char>(data[i]))) ++i;
  return i;
}

// DecodeAt with a short way for the three-byte forms of most East Asian text: after the lead bytes
// E1..EC and EE..EF any two continuation bytes are valid (no overlong form, no surrogate).
inline Decoded DecodeThreeByteOrAny(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (pos + 2 < text.size() && lead >= 0xE1 && lead != 0xED && lead <= 0xEF) {
    const auto second = static_cast<unsigned char>(text[pos + 1]);
    const auto third = static_cast<unsigned char>(text[pos + 2]);
    if ((second & 0xC0) == 0x80 && (third & 0xC0) == 0x80) {
      return {((lead & 0x0Fu) << 12) | ((second & 0x3Fu) << 6) | (third & 0x3Fu), 3};
    }
  }
  return DecodeAt(text, pos);
}

// Columns of a code point from U+0080 up, under the modes given.
inline std::size_t NonAsciiColumns(char32_t cp, bool narrowBox, std::size_t ambiguousColumns) {
  const WidthClass widthClass = ClassOfCodePoint(cp);
  if (widthClass != WidthClass::kAmbiguous) return static_cast<std::size_t>(widthClass);  // 0, 1 or 2
  if (narrowBox && cp >= 0x2500 && cp <= 0x257F) return 1;
  return ambiguousColumns;
}

// Sum of the code points' columns; no one-byte rule and no escape handling here.
std::size_t SumColumns(std::string_view text) {
  const bool narrowBox = NarrowBoxDrawing();
  const std::size_t ambiguousColumns = WideAmbiguous() ? 2 : 1;
  std::size_t columns = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (IsPrintableAscii(byte)) {
      const std::size_t run = PrintableAsciiRun(text.data() + pos, text.size() - pos);
      columns += run;
      pos += run;
    } else if (byte < 0x80) {  // controls and DEL take nothing; a tab takes TabSpan
      if (byte == '\t') columns += static_cast<std::size_t>(TabSpan());
      ++pos;
    } else {
      const Decoded decoded = DecodeThreeByteOrAny(text, pos);
      columns += NonAsciiColumns(decoded.codePoint, narrowBox, ambiguousColumns);
      pos += decoded.length;
    }
  }
  return columns;
}

std::uint8_t ModeBits() { return static_cast<std::uint8_t>((WideAmbiguous() ? 1 : 0) | (NarrowBoxDrawing() ? 2 : 0)); }

// Results for a single byte below 0x80 are fixed by rule: a lone control still takes one column.
std::size_t SingleAsciiByte(char byte) { return byte == '\t' ? static_cast<std::size_t>(TabSpan()) : 1; }

// SumColumns for a text without controls or invalid UTF-8, nothing for any other.
std::optional<std::size_t> SumColumnsIfAlike(std::string_view text) {
  std::size_t pos = PrintableAsciiRun(text.data(), text.size());
  if (pos == text.size()) return pos;  // plain ASCII, the usual cell, needs no width mode
  const bool narrowBox = NarrowBoxDrawing();
  const std::size_t ambiguousColumns = WideAmbiguous() ? 2 : 1;
  std::size_t columns = pos;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      if (!IsPrintableAscii(byte)) return std::nullopt;
      ++columns;
      ++pos;
      continue;
    }
    const Decoded decoded = DecodeThreeByteOrAny(text, pos);
    if (!decoded.Valid()) return std::nullopt;
    columns += NonAsciiColumns(decoded.codePoint, narrowBox, ambiguousColumns);
    pos += decoded.length;
  }
  return columns;
}

}  // namespace

std::size_t MeasureUncached(std::string_view text) {
  if (text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80) return SingleAsciiByte(text[0]);
  if (std::memchr(text.data(), '\x1b', text.size()) != nullptr) return SumColumns(RemoveEscapeSequences(text));
  return SumColumns(text);
}

void ClearMemo() { Memo().Clear(); }

}  // namespace detail

// Such a text holds no ESC and, alone, is no lone control byte: TextColumns gives it the plain sum.
std::optional<std::size_t> AlikeColumns(std::string_view text) { return detail::SumColumnsIfAlike(text); }

bool MeasuresAlike(std::string_view text) { return AlikeColumns(text).has_value(); }

std::size_t TextColumns(std::string_view text) {
  if (text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80) return detail::SingleAsciiByte(text[0]);
  // Plain ASCII text is answered from its length: cheaper than a memo lookup.
  if (detail::PrintableAsciiRun(text.data(), text.size()) == text.size()) return text.size();
  if (text.size() < detail::kMemoMinBytes) return detail::MeasureUncached(text);
  const std::uint8_t modes = detail::ModeBits();
  if (auto columns = detail::Memo().Find(modes, text)) return *columns;
  const std::size_t columns = detail::MeasureUncached(text);
  detail::Memo().Store(modes, text, columns);
  return columns;
}

}  // namespace textwidth
