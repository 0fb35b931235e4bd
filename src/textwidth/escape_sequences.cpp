// Removing the escape sequences that take no columns before a text is measured.
#include <cstring>

#include "textwidth/detail/measure.h"

namespace textwidth::detail {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';

bool InRange(char c, unsigned char low, unsigned char high) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= low && byte <= high;
}

// End of the control sequence whose ESC is at `start`, or 0 when none is there.
std::size_t ControlSequenceEnd(std::string_view text, std::size_t start) {
  std::size_t i = start + 2;
  while (i < text.size() && InRange(text[i], 0x30, 0x3F)) ++i;
  while (i < text.size() && InRange(text[i], 0x20, 0x2F)) ++i;
  return i < text.size() && InRange(text[i], 0x40, 0x7E) ? i + 1 : 0;
}

}  // namespace

std::string RemoveEscapeSequences(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Where the last failed search for a command terminator stopped (a line feed or the end). A later
  // command starting before that point cannot find one either, which keeps the scan linear.
  std::size_t noTerminatorBefore = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char* esc = static_cast<const char*>(std::memchr(text.data() + i, kEsc, text.size() - i));
    const std::size_t at = esc == nullptr ? text.size() : static_cast<std::size_t>(esc - text.data());
    out.append(text.substr(i, at - i));
    if (at + 1 >= text.size()) {
      out.append(text.substr(at));
      break;
    }
    std::size_t end = 0;
    if (text[at + 1] == '[') {
      end = ControlSequenceEnd(text, at);
    } else if (text[at + 1] == ']' && at >= noTerminatorBefore) {
      for (std::size_t j = at + 2; j < text.size() && end == 0; ++j) {
        if (text[j] == '\n') {
          noTerminatorBefore = j;
          break;
        }
        if (text[j] == kBel)
          end = j + 1;
        else if (text[j] == kEsc && j + 1 < text.size() && text[j + 1] == '\\')
          end = j + 2;
      }
      if (end == 0 && noTerminatorBefore <= at) noTerminatorBefore = text.size();
    }
    if (end != 0) {
      i = end;
    } else {
      out += kEsc;  // a stray ESC stays and counts as a control character
      i = at + 1;
    }
  }
  return out;
}

}  // namespace textwidth::detail
