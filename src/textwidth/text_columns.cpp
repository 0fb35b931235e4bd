// TextColumns: the terminal columns of a text.
#include <cstdint>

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
// Serves the report guard's time per row (bench/report_guard).
constexpr std::size_t kMemoMinBytes = 32;

WidthMemo& Memo() {
  static WidthMemo memo(kMemoCapacity, kMemoBytes);
  return memo;
}

// Sum of the code points' columns; no one-byte rule and no escape handling here.
std::size_t SumColumns(std::string_view text) {
  const bool wideAmbiguous = WideAmbiguous();
  const bool narrowBoxDrawing = NarrowBoxDrawing();
  std::size_t columns = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const Decoded decoded = DecodeAt(text, pos);
    columns += CodePointColumns(decoded.codePoint, wideAmbiguous, narrowBoxDrawing);
    pos += decoded.length;
  }
  return columns;
}

std::uint8_t ModeBits() { return static_cast<std::uint8_t>((WideAmbiguous() ? 1 : 0) | (NarrowBoxDrawing() ? 2 : 0)); }

// Results for a single byte below 0x80 are fixed by rule: a lone control still takes one column.
std::size_t SingleAsciiByte(char byte) { return byte == '\t' ? static_cast<std::size_t>(TabSpan()) : 1; }

}  // namespace

std::size_t MeasureUncached(std::string_view text) {
  if (text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80) return SingleAsciiByte(text[0]);
  // Only a text with an ESC can hold a sequence to remove; most hold none (time per row, report guard).
  if (text.find('\x1b') != std::string_view::npos) return SumColumns(RemoveEscapeSequences(text));
  return SumColumns(text);
}

void ClearMemo() { Memo().Clear(); }

}  // namespace detail

std::size_t TextColumns(std::string_view text) {
  if (text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80) return detail::SingleAsciiByte(text[0]);
  if (text.size() < detail::kMemoMinBytes) return detail::MeasureUncached(text);
  const std::uint8_t modes = detail::ModeBits();
  if (auto columns = detail::Memo().Find(modes, text)) return *columns;
  const std::size_t columns = detail::MeasureUncached(text);
  detail::Memo().Store(modes, text, columns);
  return columns;
}

}  // namespace textwidth
