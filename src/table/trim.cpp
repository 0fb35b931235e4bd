/*
 * Trims the ends of a cell's text according to the table's trimSpaces and trimTabs switches:
 * TrimCell picks what counts as strippable, and Trim walks code points from the front and then on
 * to the end, returning a view into the input.
 */
#include "table/detail/trim.h"

#include <cstddef>

#include "text/utf8.h"
#include "text/white_space.h"

namespace table::detail {

namespace {

enum class TrimKind { kAllWhiteSpace, kWhiteSpaceButTabs, kTabsOnly };

bool Strips(TrimKind kind, char32_t cp) {
  switch (kind) {
    case TrimKind::kAllWhiteSpace: return text::IsWhiteSpace(cp);
    case TrimKind::kWhiteSpaceButTabs: return cp != U'\t' && text::IsWhiteSpace(cp);
    case TrimKind::kTabsOnly: return cp == U'\t';
  }
  return false;
}

// Invalid bytes are never stripped: they are not White_Space.
std::string_view Trim(std::string_view text, TrimKind kind) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const text::Decoded decoded = text::DecodeAt(text, pos);
    if (!decoded.Valid() || !Strips(kind, decoded.codePoint)) break;
    pos += decoded.length;
  }
  const std::size_t begin = pos;
  std::size_t end = begin;
  // end moves past each kept code point, so a trailing strippable run is left out; with tabs only,
  // "\t a \t" gives begin 1 and end 4, which is " a ".
  while (pos < text.size()) {
    const text::Decoded decoded = text::DecodeAt(text, pos);
    pos += decoded.length;
    if (!decoded.Valid() || !Strips(kind, decoded.codePoint)) end = pos;
  }
  return text.substr(begin, end - begin);
}

}  // namespace

std::string_view TrimCell(std::string_view text, const TableSwitches& switches) {
  const bool spaces = switches.trimSpaces == Switch::kOn;
  const bool tabs = switches.trimTabs == Switch::kOn;
  if (spaces && tabs) return Trim(text, TrimKind::kAllWhiteSpace);
  if (spaces) return Trim(text, TrimKind::kWhiteSpaceButTabs);
  if (tabs) return Trim(text, TrimKind::kTabsOnly);
  // When neither switch is on, including when both are unset, the text is returned untouched.
  return text;
}

}  // namespace table::detail
