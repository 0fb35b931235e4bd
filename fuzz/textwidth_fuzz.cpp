// libFuzzer target for TextColumns and CutToWidth, in every width mode and with any tab span.
//
// Input: a mode byte, a tab-width byte, a signed width byte, a suffix length byte, the suffix, then
// the text. Properties:
// - TextColumns gives the same from the memo as measured afresh, and the same as a plain reference
//   measure written here (escape sequences removed by the rules, then one width per code point);
//   widening ambiguous characters never narrows a text, and narrow box drawing never widens it.
// - CutToWidth follows its cases exactly: nothing for a negative width; a text of no width kept,
//   emptied or replaced by the suffix; nothing for width 0; a text that fits back whole (with the reset
//   sequence after escape sequences, and the suffix when it fits too); a suffix as wide as the width,
//   or wider, alone or nothing. A real cut keeps, before the suffix, exactly the longest run of the
//   text's visible code points (escape sequences taken out as the cutter delimits them) that fits in
//   the width less the suffix's.
// - For a text whose every ESC starts a sequence that the measure removes (no ESC at all included),
//   the result measures at most the width asked for. (A malformed sequence such as ESC "[" 0x01 "m" is
//   whole to the cutter but visible to the measure, so nothing stronger holds for those.)
// - Valid UTF-8 in gives valid UTF-8 out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "textwidth/detail/measure.h"
#include "textwidth/detail/modes.h"
#include "textwidth/detail/tab_span.h"
#include "textwidth/textwidth.h"

namespace {

using fuzz::Require;
using textwidth::detail::Modes;

constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';
constexpr std::string_view kReset = "\x1b[0m";

const Modes kAllModes[] = {{false, false}, {true, false}, {true, true}};

void UseTabSpan(int span) {
  static int current = 0;
  if (span == current) return;
  current = span;
  textwidth::detail::ResetTabSpan([span] { return span; });
}

bool InRange(char c, unsigned low, unsigned high) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= low && byte <= high;
}

// The text without the escape sequences the measure recognises: control sequences ESC "[" params
// intermediates final, and operating-system commands ESC "]" up to the first BEL or ESC "\" with no
// line feed before it. Quadratic at worst, which is fine for fuzz-sized inputs.
std::string ReferenceRemoveSequences(std::string_view t) {
  std::string out;
  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i] == kEsc && i + 1 < t.size()) {
      std::size_t end = 0;
      if (t[i + 1] == '[') {
        std::size_t j = i + 2;
        while (j < t.size() && InRange(t[j], 0x30, 0x3F)) ++j;
        while (j < t.size() && InRange(t[j], 0x20, 0x2F)) ++j;
        if (j < t.size() && InRange(t[j], 0x40, 0x7E)) end = j + 1;
      } else if (t[i + 1] == ']') {
        for (std::size_t j = i + 2; j < t.size() && t[j] != '\n'; ++j) {
          if (t[j] == kBel) {
            end = j + 1;
            break;
          }
          if (t[j] == kEsc && j + 1 < t.size() && t[j + 1] == '\\') {
            end = j + 2;
            break;
          }
        }
      }
      if (end != 0) {
        i = end;
        continue;
      }
    }
    out += t[i++];
  }
  return out;
}

std::size_t CodePointColumns(char32_t cp) {
  return textwidth::detail::CodePointColumns(cp, textwidth::WideAmbiguous(), textwidth::NarrowBoxDrawing());
}

std::size_t ReferenceColumns(std::string_view text) {
  if (text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80) {
    return text[0] == '\t' ? static_cast<std::size_t>(textwidth::TabSpan()) : 1;
  }
  std::size_t columns = 0;
  for (const char32_t cp : fuzz::Decode(ReferenceRemoveSequences(text))) columns += CodePointColumns(cp);
  return columns;
}

// The code points of a text outside escape sequences as the cutter delimits them: ESC "[" up to the
// first character 0x40..0x7E from the third on; ESC "]" up to BEL or ESC "\" (ESC and line feeds
// taken in); a new ESC outside a command drops an unfinished sequence; ESC before any other character
// is alone; an unfinished sequence at the end shows nothing.
std::u32string VisibleAsCut(std::string_view text) {
  std::u32string visible;
  bool pending = false;
  std::size_t count = 0;
  char32_t kind = 0, previous = 0;
  for (const char32_t cp : fuzz::Decode(text)) {
    if (cp == 0x1B && !(pending && kind == U']')) {
      pending = true, count = 1, kind = 0, previous = cp;
      continue;
    }
    if (pending) {
      if (count == 1 && cp != U'[' && cp != U']') {
        pending = false;  // the lone ESC; this character is ordinary text
      } else {
        ++count;
        if (count == 2) {
          kind = cp;
        } else if (kind == U'[') {
          pending = !(cp >= 0x40 && cp <= 0x7E);
        } else {
          pending = !(cp == 0x07 || (cp == U'\\' && previous == 0x1B));
        }
        previous = cp;
        continue;
      }
    }
    visible += cp;
  }
  return visible;
}

std::size_t Columns(std::u32string_view codePoints) {
  std::size_t columns = 0;
  for (const char32_t cp : codePoints) columns += CodePointColumns(cp);
  return columns;
}

// The longest run of code points from the start whose columns add up to at most `limit`.
std::u32string LongestFittingPrefix(std::u32string_view codePoints, std::size_t limit) {
  std::size_t columns = 0, n = 0;
  while (n < codePoints.size() && columns + CodePointColumns(codePoints[n]) <= limit) {
    columns += CodePointColumns(codePoints[n++]);
  }
  return std::u32string(codePoints.substr(0, n));
}

std::string Utf8(std::u32string_view codePoints) {
  std::string out;
  for (const char32_t cp : codePoints) fuzz::AppendUtf8(out, cp);
  return out;
}

void CheckMeasure(std::string_view text) {
  const std::size_t measured = textwidth::TextColumns(text);
  Require(textwidth::TextColumns(text) == measured, "TextColumns changed between two calls", text);
  Require(textwidth::detail::MeasureUncached(text) == measured, "TextColumns differs from the uncached measure", text);
  Require(ReferenceColumns(text) == measured, "TextColumns differs from the reference measure", text);
}

void CheckModesOrder(std::string_view text) {
  std::size_t columns[3];
  for (int m = 0; m < 3; ++m) {
    textwidth::detail::SetModes(kAllModes[m]);
    columns[m] = textwidth::TextColumns(text);
  }
  Require(columns[0] <= columns[2] && columns[2] <= columns[1],
          "wide ambiguous characters or narrow box drawing moved a width the wrong way", text);
}

void CheckCut(std::string_view text, long long maxWidth, std::string_view suffix) {
  const std::string result = textwidth::CutToWidth(text, maxWidth, suffix);
  CheckMeasure(result);
  if (maxWidth < 0) {
    Require(result.empty(), "a negative width gave a non-empty result", result);
    return;
  }
  const auto limit = static_cast<std::size_t>(maxWidth);
  if (ReferenceRemoveSequences(text).find(kEsc) == std::string::npos) {
    Require(textwidth::TextColumns(result) <= limit, "the result measures wider than asked", result);
  }
  if (fuzz::IsValidUtf8(text) && fuzz::IsValidUtf8(suffix)) {
    Require(fuzz::IsValidUtf8(result), "valid UTF-8 in gave invalid UTF-8 out", result);
  }

  const std::size_t width = textwidth::TextColumns(text);
  const std::size_t suffixWidth = suffix.empty() ? 0 : textwidth::TextColumns(suffix);
  if (width == 0) {
    const bool suffixAlone = !suffix.empty() && suffixWidth <= limit;
    const bool empty = !suffixAlone && limit == 0 && !text.empty();
    Require(result == (suffixAlone ? suffix
                       : empty     ? std::string_view{}
                                   : text),
            "a text of no width was not kept, emptied or replaced by the suffix as it should", result);
    return;
  }
  if (limit == 0) {
    Require(result.empty(), "a zero width gave a non-empty result", result);
    return;
  }
  if (width <= limit) {
    const bool addsReset = text.find(kEsc) != std::string_view::npos && !text.ends_with(kReset);
    std::string expected(text);
    if (addsReset) expected += kReset;
    if (width + suffixWidth <= limit) expected += suffix;
    Require(result == expected, "a text that fits did not come back whole", result);
    return;
  }
  if (!suffix.empty() && (suffixWidth > limit || (textwidth::WideAmbiguous() && suffixWidth == limit))) {
    Require(result == (suffixWidth > limit ? std::string_view{} : suffix),
            "a cut with a suffix as wide as the width or wider gave more than nothing or the suffix", result);
    return;
  }
  // A real cut: the walk's output, then the suffix.
  Require(result.ends_with(suffix), "a cut result does not end with the suffix", result);
  const std::string_view walked = std::string_view(result).substr(0, result.size() - suffix.size());
  const std::size_t budget = limit - suffixWidth;
  const std::u32string visible = VisibleAsCut(walked);
  Require(Columns(visible) <= budget, "the result's visible part is wider than asked", result);
  const std::u32string expected = budget == 0 ? std::u32string() : LongestFittingPrefix(VisibleAsCut(text), budget);
  Require(visible == expected, "a cut did not keep the longest visible run that fits",
          std::string(result) + " | expected visible: " + Utf8(expected));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  const std::uint8_t modeByte = input.Byte();
  UseTabSpan(1 + input.Byte() % 32);
  const long long maxWidth = static_cast<std::int8_t>(input.Byte());
  const std::string_view suffix = input.Bytes(input.Byte() % 8);
  const std::string_view text = input.Rest();

  CheckModesOrder(text);
  textwidth::detail::SetModes(kAllModes[modeByte % 3]);
  CheckMeasure(text);
  CheckMeasure(suffix);
  CheckCut(text, maxWidth, suffix);
  if (!suffix.empty()) CheckCut(text, maxWidth, {});
  return 0;
}
