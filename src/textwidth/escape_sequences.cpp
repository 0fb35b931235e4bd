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

// Whether the text ends in the lead byte of a UTF-8 sequence and fewer continuation bytes than it needs.
bool EndsInCutSequence(std::string_view text) {
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back;
  }
  return false;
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

namespace textwidth {

using detail::EndsInCutSequence;
using detail::InRange;
using detail::kEsc;
using detail::RemoveEscapeSequences;

OpenEnd OpenEndOf(std::string_view text) {
  // A terminator or line feed after the last command opener would have ended any earlier one too.
  const std::size_t command = text.rfind("\x1b]");
  if (command != std::string_view::npos) {
    const std::string_view after = text.substr(command + 2);
    const bool ended =
        after.find_first_of("\x07\n") != std::string_view::npos || after.find("\x1b\\") != std::string_view::npos;
    if (!ended) return OpenEnd::kCommand;
  }
  const std::size_t esc = text.rfind(kEsc);
  if (esc == std::string_view::npos) return EndsInCutSequence(text) ? OpenEnd::kUtf8Sequence : OpenEnd::kNone;
  if (esc + 1 == text.size()) return OpenEnd::kControlSequence;
  if (text[esc + 1] == '[') {
    std::size_t i = esc + 2;
    while (i < text.size() && InRange(text[i], 0x30, 0x3F)) ++i;
    while (i < text.size() && InRange(text[i], 0x20, 0x2F)) ++i;
    if (i == text.size()) return OpenEnd::kControlSequence;
  }
  // The measure takes escape sequences out before it decodes, which brings the bytes around them together.
  return EndsInCutSequence(RemoveEscapeSequences(text)) ? OpenEnd::kUtf8Sequence : OpenEnd::kNone;
}

}  // namespace textwidth
