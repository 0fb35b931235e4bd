#include "table/detail/trim.h"

#include <cstddef>

#include "text/utf8.h"

namespace table::detail {

namespace {

enum class TrimKind { kAllWhiteSpace, kWhiteSpaceButTabs, kTabsOnly };

bool Strips(TrimKind kind, char32_t cp) {
  switch (kind) {
    case TrimKind::kAllWhiteSpace:
      return IsWhiteSpace(cp);
    case TrimKind::kWhiteSpaceButTabs:
      return cp != U'\t' && IsWhiteSpace(cp);
    case TrimKind::kTabsOnly:
      return cp == U'\t';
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
  while (pos < text.size()) {
    const text::Decoded decoded = text::DecodeAt(text, pos);
    pos += decoded.length;
    if (!decoded.Valid() || !Strips(kind, decoded.codePoint)) end = pos;
  }
  return text.substr(begin, end - begin);
}

}  // namespace

bool IsWhiteSpace(char32_t cp) {
  if (cp <= 0x20) return cp == 0x20 || (cp >= 0x09 && cp <= 0x0D);
  if (cp < 0x85) return false;
  switch (cp) {
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

std::string_view TrimCell(std::string_view text, const TableSwitches& switches) {
  const bool spaces = switches.trimSpaces == Switch::kOn;
  const bool tabs = switches.trimTabs == Switch::kOn;
  if (spaces && tabs) return Trim(text, TrimKind::kAllWhiteSpace);
  if (spaces) return Trim(text, TrimKind::kWhiteSpaceButTabs);
  if (tabs) return Trim(text, TrimKind::kTabsOnly);
  return text;
}

std::string_view TrimWhiteSpace(std::string_view text) { return Trim(text, TrimKind::kAllWhiteSpace); }

}  // namespace table::detail
