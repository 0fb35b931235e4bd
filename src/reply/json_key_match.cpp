#include "reply/detail/json_key_match.h"

#include <cstddef>

#include "text/ascii.h"

namespace reply::detail {
namespace {

// Every field key is ASCII, so a key character can fold onto one only if its simple case-folding
// orbit holds an ASCII letter. Besides the ASCII letters themselves, exactly two code points have
// such an orbit: U+017F LATIN SMALL LETTER LONG S (with s and S) and U+212A KELVIN SIGN (with k
// and K). Every other non-ASCII character, and every byte of malformed UTF-8, matches nothing.
constexpr std::string_view kLongS = "\xC5\xBF";
constexpr std::string_view kKelvin = "\xE2\x84\xAA";

}  // namespace

bool KeySelects(std::string_view key, std::string_view fieldKey) {
  if (key == fieldKey) return true;
  std::size_t at = 0;
  for (const char wanted : fieldKey) {
    if (at == key.size()) return false;
    const char c = key[at];
    if (static_cast<unsigned char>(c) < 0x80) {
      if (text::AsciiLower(c) != text::AsciiLower(wanted)) return false;
      ++at;
      continue;
    }
    const std::string_view rest = key.substr(at);
    const char lowered = text::AsciiLower(wanted);
    if (lowered == 's' && rest.starts_with(kLongS)) {
      at += kLongS.size();
    } else if (lowered == 'k' && rest.starts_with(kKelvin)) {
      at += kKelvin.size();
    } else {
      return false;
    }
  }
  return at == key.size();
}

}  // namespace reply::detail
