// libFuzzer target for the table's title formatting and cell trimming, on any bytes.
//
// Title formatting: the result is valid UTF-8; it is a single space or has no White_Space at either
// end; every character is its own upper-case form (no lower-case ASCII letter stays); no underscore
// stays; a full stop stays only between digits, spaces or the ends; invalid input shows U+FFFD; text
// of other-class characters alone (ideographs, most punctuation) comes out unchanged.
// Trimming, under each of the four trim settings: the result is a piece of the text, what it took away
// is all strippable, its ends are not, and trimming it again changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "table/detail/letter_case.h"
#include "table/detail/title_format.h"
#include "table/detail/trim.h"
#include "text/white_space.h"

namespace {

using fuzz::Require;
using table::Switch;

// The Unicode White_Space property, listed here on its own.
bool IsWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

void CheckFormatted(std::string_view text) {
  const std::string out = table::detail::FormatTitle(text);
  Require(fuzz::IsValidUtf8(out), "formatted title is not valid UTF-8", out);
  const std::u32string chars = fuzz::Decode(out);
  if (out != " " && !chars.empty()) {
    Require(!IsWhiteSpace(chars.front()) && !IsWhiteSpace(chars.back()),
            "formatted title starts or ends with White_Space", out);
  }
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    Require(!(c >= U'a' && c <= U'z'), "a lower-case ASCII letter stayed", out);
    Require(table::detail::SimpleUpper(c) == c, "a character stayed that has an upper-case form", out);
    Require(c != U'_', "an underscore stayed", out);
    if (c == U'.') {
      const auto keeps = [&](std::size_t j) { return chars[j] == U' ' || (chars[j] >= U'0' && chars[j] <= U'9'); };
      Require((i == 0 || keeps(i - 1)) && (i + 1 == chars.size() || keeps(i + 1)),
              "a full stop stayed beside a letter or another mark", out);
    }
  }

  const bool valid = fuzz::IsValidUtf8(text);
  const bool hasReplacement = chars.find(U'\uFFFD') != std::u32string::npos;
  if (!valid) {
    Require(hasReplacement, "invalid input gave no U+FFFD", out);
  } else if (fuzz::Decode(text).find(U'\uFFFD') == std::u32string::npos) {
    Require(!hasReplacement, "valid input without U+FFFD gave one", out);
  }
  if (valid && !text.empty()) {
    bool onlyOther = true;
    for (const char32_t c : fuzz::Decode(text)) {
      onlyOther = onlyOther && table::detail::ClassOf(c) == table::detail::LetterClass::kOther && !IsWhiteSpace(c) &&
                  c != U'_' && c != U'.' && table::detail::SimpleUpper(c) == c;
    }
    if (onlyOther) Require(out == text, "a title of other-class characters alone was changed", out);
  }
}

bool Strips(const table::TableSwitches& switches, const fuzz::CodePoint& cp) {
  if (!cp.valid) return false;
  const bool spaces = switches.trimSpaces == Switch::kOn;
  const bool tabs = switches.trimTabs == Switch::kOn;
  if (cp.value == U'\t') return tabs;
  return spaces && IsWhiteSpace(cp.value);
}

bool AllStrippable(std::string_view piece, const table::TableSwitches& switches) {
  for (std::size_t i = 0; i < piece.size();) {
    const fuzz::CodePoint cp = fuzz::DecodeAt(piece, i);
    if (!Strips(switches, cp)) return false;
    i += cp.length;
  }
  return true;
}

void CheckTrim(std::string_view text, const table::TableSwitches& switches) {
  const std::string_view trimmed = table::detail::TrimCell(text, switches);
  Require(trimmed.data() >= text.data() && trimmed.data() + trimmed.size() <= text.data() + text.size(),
          "the trimmed text is not a piece of the text", text);
  const auto begin = static_cast<std::size_t>(trimmed.data() - text.data());
  Require(AllStrippable(text.substr(0, begin), switches), "trimming took away a character it keeps", text);
  Require(AllStrippable(text.substr(begin + trimmed.size()), switches), "trimming took away a character it keeps",
          text);
  if (!trimmed.empty()) {
    Require(!Strips(switches, fuzz::DecodeAt(trimmed, 0)), "the trimmed text starts with a strippable character",
            trimmed);
    std::size_t last = 0;
    for (std::size_t i = 0; i < trimmed.size(); i += fuzz::DecodeAt(trimmed, i).length) last = i;
    Require(!Strips(switches, fuzz::DecodeAt(trimmed, last)), "the trimmed text ends with a strippable character",
            trimmed);
  }
  Require(table::detail::TrimCell(trimmed, switches) == trimmed, "trimming twice changed the text", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckFormatted(text);
  for (const Switch spaces : {Switch::kOn, Switch::kUnset}) {
    for (const Switch tabs : {Switch::kOn, Switch::kOff}) {
      table::TableSwitches switches;
      switches.trimSpaces = spaces;
      switches.trimTabs = tabs;
      CheckTrim(text, switches);
    }
  }
  Require(text::TrimWhiteSpace(text) == table::detail::TrimCell(text, {Switch::kOn, Switch::kOn}),
          "TrimWhiteSpace differs from trimming with both switches on", text);
  return 0;
}
